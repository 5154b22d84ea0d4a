// SPDX-License-Identifier: GPL-3.0-or-later
// The survey controller on arbitrary survey files and random sequences of the operations its
// screens make. After every step: answers never outnumber questions, currentIndex stays in
// range, and grading finishes without crashing.
//
// Input: questions file, NUL, grading file, NUL, then one byte per operation.
#include "FuzzSupport.h"

#include "survey/SurveyController.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir &scratch()
{
    static bool once = [] {
        // Grading stores due dates through the preference store.
        qputenv("XDG_DATA_HOME", QFile::encodeName(fuzz::scratchDir().path()));
        return true;
    }();
    (void)once;
    return fuzz::scratchDir();
}

QString writeFile(const char *name, const std::string &text)
{
    const QString path = scratch().filePath(QLatin1String(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    f.write(text.data(), qint64(text.size()));
    return path;
}

void check(const SurveyController &c)
{
    if (c.answers().size() > c.questions().size())
        abort();
    if (!c.questions().isEmpty() && (c.currentIndex() < 0 || c.currentIndex() >= c.questions().size()))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::app();
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t a = input.find('\0');
    const size_t b = a == std::string::npos ? std::string::npos : input.find('\0', a + 1);
    if (b == std::string::npos)
        return 0;
    const QString questions = writeFile("questions.json", input.substr(0, a));
    const QString grading = writeFile("grading.json", input.substr(a + 1, b - a - 1));
    fuzz::Reader ops(data + b + 1, size - b - 1);

    bool bit = false;
    SurveyController c(questions, grading, [&bit] { return bit = !bit; });
    bool done = false, ok = false;
    c.init(ops.byte() & 1, &fuzz::app(), [&](bool result) {
        ok = result;
        done = true;
    });
    fuzz::runUntil(&done);
    if (!ok)
        return 0;
    check(c);

    while (!ops.empty()) {
        const uint8_t op = ops.byte();
        const uint8_t arg = ops.byte();
        const Question *q = c.questions().isEmpty() ? nullptr : &c.questions()[c.currentIndex()];
        const int options = q ? int(q->choices.size()) : 0;
        switch (op % 7) {
        case 0: // one option tapped, as the response page offers them
            if (q && !q->isMultiple() && options > 0) {
                const int option = arg % options;
                if (c.checkIfAnswerChanged(option))
                    c.insertAnswer(option);
            }
            break;
        case 1: // a set of options confirmed on a question with limits
            if (q && q->isMultiple() && options > 0) {
                QList<int> selection;
                for (int i = 0; i < options && i < 8; ++i)
                    if (arg & (1 << i))
                        selection << i;
                if (c.checkIfNewAnswer(selection))
                    c.insertAnswers(selection);
            }
            break;
        case 2:
            c.getNextQuestion();
            break;
        case 3:
            c.getPreviousQuestion();
            break;
        case 4:
            (void)c.getCurrentAnswers();
            (void)c.currentSingleAnswer();
            (void)c.currentQuestionMap();
            (void)c.showWatchDialog();
            break;
        case 5: {
            bool graded = false;
            c.gradeSurvey(&fuzz::app(), [&] { graded = true; });
            fuzz::runUntil(&graded);
            break;
        }
        default: {
            bool again = false;
            c.init(arg & 1, &fuzz::app(), [&](bool) { again = true; });
            fuzz::runUntil(&again);
        }
        }
        check(c);
    }
    // Let any grading started by moving past the last question finish while c lives.
    for (int i = 0; i < 500 && c.grading(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return 0;
}
