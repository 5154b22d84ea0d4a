// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/SurveyController.h"

#include "core/Diagnostics.h"
#include "core/Preferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>

#include <algorithm>

// Runs a survey from start to grading over two parallel lists: the answer at an index of m_answers
// belongs to the question at that index of m_questions, and m_currentIndex points into both.
// startSurvey checks the file, clears the due date and calls init, which builds the first
// questions. Recording an answer adds the follow-ups it leads to and removes those of a replaced
// answer. Stepping past the last question grades the answers and writes the results to the
// preferences store. Store calls finish through callbacks, so state needed later is copied or
// checked against m_generation.
const char SurveyController::kQuestionsFile[] = ":/qt/qml/Tavik/assets/questions.json";
const char SurveyController::kGradingFile[] = ":/qt/qml/Tavik/assets/survey_grading.json";

namespace {

using Json = nlohmann::ordered_json;

Reply<Json> readJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Reply<Json>::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray text = file.readAll();
    // With exceptions turned off, malformed text yields a discarded value, which is not an object,
    // so bad syntax and a wrong top-level type share one error.
    Json parsed = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (!parsed.is_object())
        return Reply<Json>::failure(QStringLiteral("%1 is not a JSON object").arg(path));
    return Reply<Json>::success(std::move(parsed));
}

// Runs done unless the caller gave a context that has gone since.
std::function<void()> guarded(QObject *ctx, std::function<void()> done)
{
    // An empty done becomes a callable that does nothing, so the result can be called without a
    // test.
    if (!done)
        return [] {};
    if (!ctx)
        return done;
    QPointer<QObject> alive(ctx);
    return [alive, done = std::move(done)] {
        if (alive)
            done();
    };
}

} // namespace

SurveyController::SurveyController(QString questionsFile, QString gradingFile, FairBit fairBit, QObject *parent)
    : QObject(parent)
    , m_questionsFile(std::move(questionsFile))
    , m_gradingFile(std::move(gradingFile))
    , m_fairBit(std::move(fairBit))
{
    // Another question means other marks, so each question change is announced as a change of
    // marks too.
    connect(this, &SurveyController::currentQuestionChanged, this, &SurveyController::currentMarksChanged);
}

SurveyController &SurveyController::instance()
{
    // The application object becomes the parent and deletes the controller, so the first call
    // belongs after the application has been created.
    static SurveyController *controller = new SurveyController(
        QString::fromLatin1(kQuestionsFile), QString::fromLatin1(kGradingFile), systemFairBit,
        QCoreApplication::instance());
    return *controller;
}

SurveyController *SurveyController::create(QQmlEngine *, QJSEngine *)
{
    SurveyController *controller = &instance();
    // C++ callers share this object, so a QML engine must not delete it when the engine goes.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

// The pointer leads into m_questions; fetch it again after anything that inserts or removes
// questions.
Question *SurveyController::currentQuestionRecord()
{
    if (m_currentIndex < 0 || m_currentIndex >= m_questions.size())
        return nullptr;
    return &m_questions[m_currentIndex];
}

Reply<SurveyController::Json> SurveyController::loadQuestionsFile() const
{
    return readJsonObject(m_questionsFile);
}

std::optional<Question> SurveyController::buildQuestion(const QString &identifier, bool isFollowup) const
{
    // An unknown identifier gives nothing without a log line, leaving the report to the caller,
    // whereas a record that breaks the format is logged here.
    if (!m_symptomsJSON)
        return std::nullopt;
    const auto it = m_symptomsJSON->find(identifier.toStdString());
    if (it == m_symptomsJSON->end())
        return std::nullopt;
    auto question = Question::fromJson(*it, isFollowup);
    if (!question.ok) {
        printLine(QStringLiteral("Cannot build question ") + identifier + QStringLiteral(": ") + question.error);
        return std::nullopt;
    }
    return std::move(question.value);
}

std::optional<Question> SurveyController::followUpOf(const Choices &choice) const
{
    if (!choice.next)
        return std::nullopt;
    // m_crucial goes in as the follow-up flag, so the text is shortened as it was for the
    // questions in the list and comparing by text works.
    auto question = buildQuestion(*choice.next, m_crucial);
    if (!question)
        printLine(QStringLiteral("No question ") + *choice.next + QStringLiteral(" for option ") + choice.label);
    return question;
}

void SurveyController::init(bool crucial, QObject *ctx, std::function<void(bool ok)> done)
{
    // Each run takes a new number. If run 2 starts while run 1 still waits for the store, run 1
    // finds 1 != 2 and stops without calling its done.
    const int generation = ++m_generation;
    // A null QPointer alone cannot tell a context that was never given from one that has been
    // destroyed, so this is noted now.
    const bool hadCtx = ctx != nullptr;
    m_questions.clear();
    m_answers.clear();
    m_currentIndex = 0;
    m_crucial = crucial;

    auto file = loadQuestionsFile();
    if (!file.ok) {
        // Dropping the older data keeps buildQuestion from serving questions of an earlier load.
        m_symptomsJSON.reset();
        printLine(QStringLiteral("Survey questions unavailable: ") + file.error);
        finishInit(generation, ctx, hadCtx, std::move(done), false);
        return;
    }
    m_symptomsJSON = std::move(file.value);

    if (!crucial) {
        auto opening = buildQuestion(QStringLiteral("Opening"), false);
        if (!opening)
            printLine(QStringLiteral("Survey questions unavailable: no usable \"Opening\""));
        else
            m_questions.append(*opening);
        finishInit(generation, ctx, hadCtx, std::move(done), opening.has_value());
        return;
    }

    // The questions stay empty until the store answers, and done must wait for that. The context
    // travels as a QPointer because it may be destroyed meanwhile.
    Preferences::instance().readAll(this, [this, generation, ctx = QPointer<QObject>(ctx), hadCtx,
                                           done = std::move(done)](const Reply<Preferences::Map> &prefs) mutable {
        if (generation != m_generation)
            return;
        // Without a readable list the follow-up survey has nothing to ask.
        const Reply<QStringList> symptoms =
            prefs.ok ? Preferences::stringListOf(prefs.value, "crucial_symptoms") : Reply<QStringList>::failure(prefs.error);
        if (!symptoms.ok)
            printUnhandled(QStringLiteral("init"), symptoms.error);
        for (const QString &symptom : symptoms.value) {
            // A stored symptom names its first question by suffix: "Cough" looks up "Cough-1". A
            // symptom without a usable question is skipped and the others are still asked.
            const QString identifier = symptom + QStringLiteral("-1");
            auto question = buildQuestion(identifier, true);
            if (!question) {
                printLine(QStringLiteral("No question for symptom available: ") + identifier);
                continue;
            }
            m_questions.append(*question);
        }
        // An empty list still counts as success here; startSurvey reports it as nothing to ask.
        finishInit(generation, ctx, hadCtx, std::move(done), true);
    });
}

void SurveyController::finishInit(int generation, QObject *ctx, bool hadCtx, std::function<void(bool)> done, bool ok)
{
    // Listeners hear of the new state at once, even on failure or without a done; only the
    // callback is deferred.
    Q_EMIT currentQuestionChanged();
    if (!done)
        return;
    QPointer<QObject> alive(ctx);
    // Always on a later turn, so callers see one order whichever mode they started.
    QTimer::singleShot(0, this, [this, generation, alive, hadCtx, done = std::move(done), ok] {
        // The check is repeated because another init or the end of the context may fall between
        // scheduling and this turn.
        if (generation != m_generation || (hadCtx && !alive))
            return;
        done(ok);
    });
}

const Question *SurveyController::getNextQuestion()
{
    // At the end the index stays on the last question, so each further call there starts another
    // grading.
    if (m_currentIndex + 1 < m_questions.size()) {
        ++m_currentIndex;
        Q_EMIT currentQuestionChanged();
        return &m_questions[m_currentIndex];
    }
    gradeSurvey();
    return nullptr;
}

const Question *SurveyController::getPreviousQuestion()
{
    if (m_currentIndex < 1)
        return nullptr;
    // Answers are kept when stepping back, so the page can restore them and later ones survive an
    // unchanged answer.
    --m_currentIndex;
    Q_EMIT currentQuestionChanged();
    return &m_questions[m_currentIndex];
}

std::optional<QList<int>> SurveyController::getCurrentAnswers() const
{
    if (m_currentIndex < 0 || m_currentIndex >= m_answers.size())
        return std::nullopt;
    const Answer &answer = m_answers[m_currentIndex];
    // A single answer is wrapped in a one-element list, so 2 reads as [2]. Nothing recorded gives
    // no value, which differs from an empty list.
    if (const auto *single = std::get_if<int>(&answer))
        return QList<int>{*single};
    return std::get<QList<int>>(answer);
}

std::optional<int> SurveyController::currentSingleAnswer() const
{
    if (m_currentIndex < 0 || m_currentIndex >= m_answers.size())
        return std::nullopt;
    // An answer stored as a list gives no value, even when it has one element.
    if (const auto *single = std::get_if<int>(&m_answers[m_currentIndex]))
        return *single;
    return std::nullopt;
}

void SurveyController::insertAnswer(int option)
{
    const Question *current = currentQuestionRecord();
    if (!current || option < 0 || option >= current->choices.size())
        return;
    // This must run before the old answer is removed: it compares with that answer, and the
    // cascade follows it to find the questions to delete.
    const bool changed = checkIfAnswerChanged(option);
    current = currentQuestionRecord(); // the list may have shrunk behind it, never before it

    // An existing answer is removed here and put back below with its new value. For a first
    // answer, m_fairBit is the last condition, so a bit is drawn only when all the others hold.
    if (m_currentIndex < m_answers.size()) {
        m_answers.removeAt(m_currentIndex);
    } else if (m_currentIndex == 0 && current->getSymptom().isEmpty() && option > 2 && m_fairBit()) {
        // The early end: a normal survey answered with one of the later opening options ends
        // here on every other run, with nothing recorded.
        setNewSurveyDate(m_fairBit);
        Q_EMIT currentQuestionChanged();
        return;
    }
    m_answers.insert(m_currentIndex, option);

    // An unchanged answer already has its follow-up in the list, and inserting it again would ask
    // it twice. A new one goes directly behind the current question: [A, B] with a follow-up F of
    // A becomes [A, F, B].
    if (changed) {
        if (auto next = followUpOf(current->choices[option]))
            m_questions.insert(m_currentIndex + 1, *next);
    }
    Q_EMIT currentQuestionChanged();
}

bool SurveyController::checkIfAnswerChanged(int option)
{
    // Without a stored answer or a following question there is nothing to remove, so the answer
    // counts as new.
    if (m_currentIndex >= m_answers.size() || m_currentIndex + 1 >= m_questions.size())
        return true;
    if (const auto *stored = std::get_if<int>(&m_answers[m_currentIndex]); stored && *stored == option)
        return false;
    const Question &current = m_questions[m_currentIndex];
    if (option >= 0 && option < current.choices.size()) {
        // Another option that leads to the question already next keeps that question and the
        // answers after it; only the stored option is replaced.
        if (auto next = followUpOf(current.choices[option]); next && *next == m_questions[m_currentIndex + 1])
            return false;
    }
    // The empty list spares the current question itself; the walk adds just what its old answer
    // led to.
    deleteCascading({}, m_currentIndex);
    return true;
}

void SurveyController::insertAnswers(const QList<int> &selection)
{
    // For a changed selection this call has already removed the follow-ups of the dropped options,
    // so the rest handles the added ones and the stored answer.
    if (!checkIfNewAnswer(selection))
        return;
    const Question *current = currentQuestionRecord();
    if (!current)
        return;
    const std::optional<QList<int>> stored = getCurrentAnswers();

    // With [0, 2] stored and [2, 3] selected, added is [3]. Options chosen before are passed over
    // because their follow-ups are already in the list.
    QList<int> added;
    for (int option : selection) {
        if (!stored || !stored->contains(option))
            added << option;
    }
    QList<Question> appended;
    for (int option : std::as_const(added)) {
        if (option < 0 || option >= current->choices.size())
            continue;
        if (auto next = followUpOf(current->choices[option]))
            appended << *next;
    }
    // Follow-ups of a multiple choice go to the end of the survey, unlike the one insertAnswer
    // places directly behind the current question.
    m_questions.append(appended); // current may move with the list: not used past here

    if (!stored) {
        m_answers.insert(m_currentIndex, selection);
    } else {
        // Kept options hold their recorded order and new ones follow: [0, 2] stored and [3, 2]
        // selected gives [2, 3].
        QList<int> updated = *stored;
        for (int option : *stored) {
            if (!selection.contains(option))
                updated.removeOne(option);
        }
        for (int option : selection) {
            if (!stored->contains(option))
                updated << option;
        }
        m_answers[m_currentIndex] = updated;
    }
    Q_EMIT currentQuestionChanged();
}

// Besides answering whether anything is to be recorded, this deletes the follow-ups of options no
// longer selected. The comparison takes order into account, so the same options in another order
// count as new, though nothing is then added or removed.
bool SurveyController::checkIfNewAnswer(const QList<int> &selection)
{
    const std::optional<QList<int>> stored = getCurrentAnswers();
    if (!stored)
        return true;
    // An identical selection would change nothing below.
    if (*stored == selection)
        return false;
    // A copy, because the deletions below shift m_questions while the options are still being
    // read.
    const Question current = m_questions[m_currentIndex];
    for (int option : *stored) {
        if (selection.contains(option) || option < 0 || option >= current.choices.size())
            continue;
        const auto next = followUpOf(current.choices[option]);
        if (!next)
            continue;
        // The follow-up is found by its text, as the end of the list may lie far from the current
        // question. It is deleted together with the chain its own answer led to.
        const qsizetype i = m_questions.indexOf(*next);
        if (i >= 0)
            deleteCascading({int(i)}, int(i));
    }
    return true;
}

// Follows the chain of single answers from start and collects each question that the answer before
// it led to, then deletes them along with their answers. With questions [A, B, C, D], A leading to
// B, B to C, and C unanswered, a start at 0 collects [1, 2] and leaves [A, D].
void SurveyController::deleteCascading(QList<int> toDelete, int start)
{
    int k = start;
    while (k >= 0 && k < m_questions.size() - 1 && k < m_answers.size()) {
        const int *option = std::get_if<int>(&m_answers[k]);
        const Question &question = m_questions[k];
        if (!option || *option < 0 || *option >= question.choices.size() || !question.choices[*option].next)
            break;
        const auto next = buildQuestion(*question.choices[*option].next, m_crucial);
        // The chain ends where the next question is not the one this answer leads to; that
        // question came from elsewhere and stays.
        if (!next || !(*next == m_questions[k + 1]))
            break;
        toDelete << k + 1;
        if (k + 1 >= m_answers.size())
            break;
        ++k;
    }
    // Deleting from the highest index down keeps the remaining, lower indexes correct.
    for (auto it = toDelete.crbegin(); it != toDelete.crend(); ++it) {
        const int j = *it;
        if (j < 0 || j >= m_questions.size())
            continue;
        m_questions.removeAt(j);
        if (j < m_answers.size())
            m_answers.removeAt(j);
    }
    // Keeps the index inside the shortened list, or at 0 when nothing is left.
    if (m_currentIndex >= m_questions.size())
        m_currentIndex = std::max(0, int(m_questions.size()) - 1);
}

bool SurveyController::showWatchDialog() const
{
    if (m_answers.isEmpty() || m_crucial)
        return false;
    const int *opening = std::get_if<int>(&m_answers.first());
    // The offer follows a normal survey whose opening answer is one of the first three options,
    // index 0 to 2. An early end records nothing and so never gets here with an answer.
    return opening && *opening < 3;
}

void SurveyController::gradeSurvey(QObject *ctx, std::function<void()> done)
{
    // Collect now: the screens may start another survey while grading waits for the store.
    const QList<SymptomAnswers> symptomAnswers = collectSymptomAnswers(m_questions, m_answers);
    const bool crucial = m_crucial;
    // Raised before the store is asked and lowered in settle, so the count covers the whole wait.
    ++m_gradingRuns;

    // The context guards the callback alone; the results are written even if the caller has gone.
    auto finished = guarded(ctx, std::move(done));
    Preferences::instance().readAll(this, [this, symptomAnswers, crucial, finished](const Reply<Preferences::Map> &prefs) {
        // A follow-up survey starts from no crucial symptoms; a normal one that cannot read the
        // stored list grades without it, and its own list replaces it rather than blocking
        // every later grading.
        QStringList knownCrucial;
        if (!crucial) {
            const Reply<QStringList> stored = prefs.ok ? Preferences::stringListOf(prefs.value, "crucial_symptoms")
                                                       : Reply<QStringList>::failure(prefs.error);
            if (stored.ok)
                knownCrucial = stored.value;
            else
                printUnhandled(QStringLiteral("gradeSurvey"), stored.error);
        }

        // A missing or broken grading file does not stop the run: grading goes on with an empty
        // object, so the lists and dates can still be written.
        const Reply<Json> gradingFile = readJsonObject(m_gradingFile);
        if (!gradingFile.ok)
            printLine(QStringLiteral("Survey grading unavailable: ") + gradingFile.error);

        const SurveyGrade grade = gradeAnswers(gradingFile.ok ? gradingFile.value : Json::object(), symptomAnswers,
                                               knownCrucial, crucial);
        for (qsizetype i = 0; i < grade.symptomScores.size(); ++i) {
            const SymptomScore &entry = grade.symptomScores[i];
            // The number of labels selects the level named in the message: two labels give
            // gradingLevels[1].
            if (entry.unscored) {
                printLine(QStringLiteral("No grading score for ") + entry.symptom + QStringLiteral(" (")
                          + QLatin1String(gradingLevels[entry.labels.size() - 1]) + QStringLiteral("): ")
                          + entry.labels.join(QStringLiteral(", ")));
            }
            printLine(scoresText(grade.symptomScores.first(i)));
        }
        printLine(QStringLiteral("crucial + ") + (crucial ? QStringLiteral("true") : QStringLiteral("false")));

        // Completes when every write of this grading has been made.
        auto pending = std::make_shared<int>(1);
        // The count starts at 1 for this function itself, so a write that completes at once cannot
        // finish the run before the others are registered. With both writes it rises to 3, and the
        // last of the three settle calls ends the run.
        auto settle = [this, pending, finished] {
            if (--*pending > 0)
                return;
            --m_gradingRuns;
            finished();
        };

        if (grade.writesCrucialSymptoms) {
            Json list = Json::array();
            for (const QString &s : grade.crucialSymptoms)
                list.push_back(s.toStdString());
            // One count covers the list and its date, since the date is set from the list's
            // callback and settles for both.
            ++*pending;
            // Copied because grade is gone by the time the callback runs.
            const bool setZero = grade.crucialDateZero;
            // A failed write has printed its line in the store; the date follows either way.
            Preferences::instance().write("crucial_symptoms", std::move(list), this,
                                          [this, setZero, settle](const Reply<> &) {
                setCrucialSymptomsDate(setZero, this, settle);
            });
        }
        if (grade.setsSurveyDate) {
            ++*pending;
            setNewSurveyDate(m_fairBit, this, settle);
        }
        // Gives up the function's own count; with nothing to write, this finishes the run
        // directly.
        settle();
    });
}

void SurveyController::startSurvey(bool crucial, QObject *ctx, std::function<void(StartOutcome)> done)
{
    const bool hadCtx = ctx != nullptr;
    QPointer<QObject> alive(ctx);
    // Every outcome passes through here, so a caller whose context has been destroyed is not
    // called.
    auto report = [hadCtx, alive, done = std::move(done)](StartOutcome outcome) {
        if (done && (!hadCtx || alive))
            done(outcome);
    };

    // Check the file before clearing the due date, so that a broken file leaves the tile's
    // schedule as it was.
    Reply<> usable = Reply<>::success();
    const Reply<Json> file = loadQuestionsFile();
    if (!file.ok) {
        usable = Reply<>::failure(file.error);
    } else if (!crucial) {
        // A missing "Opening" becomes JSON null, which fromJson rejects like any other value that
        // is not an object. A follow-up survey does not use this question, so it is not checked
        // there.
        const Reply<Question> opening = Question::fromJson(file.value.value("Opening", Json()));
        if (!opening.ok)
            usable = Reply<>::failure(QStringLiteral("no usable \"Opening\": ") + opening.error);
    }
    if (!usable.ok) {
        printLine(QStringLiteral("Survey questions unavailable: ") + usable.error);
        // Reported on a later turn, so the caller never gets the outcome before startSurvey has
        // returned.
        QTimer::singleShot(0, this, [report] { report(StartOutcome::Unavailable); });
        return;
    }

    Preferences::instance().write(crucial ? "crucial_symptoms_at" : "survey_at", 0, this,
                                  [this, crucial, report](const Reply<> &) {
        // A failed write has printed its line in the store; the survey runs all the same.
        init(crucial, this, [this, report](bool ok) {
            // Not reached when another init has started meanwhile; this start then reports no
            // outcome at all.
            if (!ok)
                report(StartOutcome::Unavailable);
            else if (m_questions.isEmpty()) {
                printLine(QStringLiteral("No follow-up question to ask"));
                report(StartOutcome::NothingToAsk);
            } else {
                report(StartOutcome::OpenPage);
            }
        });
    });
}

void SurveyController::startSurvey(bool crucial, const QJSValue &done)
{
    // The controller is its own context here, since a script function has no QObject to watch.
    startSurvey(crucial, this, [done](StartOutcome outcome) mutable {
        QString name;
        switch (outcome) {
        case StartOutcome::OpenPage:
            name = QStringLiteral("open");
            break;
        case StartOutcome::NothingToAsk:
            name = QStringLiteral("empty");
            break;
        case StartOutcome::Unavailable:
            name = QStringLiteral("unavailable");
            break;
        }
        // A script may leave out the callback; anything that is not a function is ignored.
        if (done.isCallable())
            done.call({QJSValue(name)});
    });
}

// One bool per option in option order, or an empty list without a current question, so a page can
// refresh its marks without rebuilding the question map.
QVariantList SurveyController::currentMarks() const
{
    QVariantList marks;
    if (m_currentIndex >= 0 && m_currentIndex < m_questions.size()) {
        for (const Choices &c : m_questions[m_currentIndex].choices)
            marks << c.selected;
    }
    return marks;
}

QVariantMap SurveyController::currentQuestionMap() const
{
    // An empty map stands for no current question.
    if (m_currentIndex < 0 || m_currentIndex >= m_questions.size())
        return {};
    const Question &q = m_questions[m_currentIndex];
    QVariantList choices;
    for (const Choices &c : q.choices) {
        // An absent icon and an empty one both come out as an empty string; hasIcon tells them
        // apart.
        choices << QVariantMap{
            {QStringLiteral("icon"), c.icon.value_or(QString())},
            {QStringLiteral("hasIcon"), c.icon.has_value()},
            {QStringLiteral("label"), c.label},
            {QStringLiteral("selected"), c.selected},
        };
    }
    // A single choice reports 1 for both limits, as would a multiple choice limited to [1, 1], so
    // multiple has to be read to tell which it is.
    return {
        {QStringLiteral("question"), q.question},
        {QStringLiteral("type"), q.type},
        {QStringLiteral("symptom"), q.getSymptom()},
        {QStringLiteral("multiple"), q.isMultiple()},
        {QStringLiteral("lower"), q.limits ? q.limits->at(0) : 1.0},
        {QStringLiteral("upper"), q.limits ? q.limits->at(1) : 1.0},
        {QStringLiteral("textOnly"), q.isTextOnly()},
        {QStringLiteral("selectedCount"), q.selectedCount},
        {QStringLiteral("choices"), choices},
    };
}
