// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target without libFuzzer, for the test suite (built with any compiler): every
// seed of the corpus, then seeded random mutations of them until the time is up.
//   <target> SECONDS CORPUS_DIR...
// A failing input is written to ./crash-<target>-<n> before the target aborts, as libFuzzer
// would, so that `scripts/fuzz` can replay it.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

// Loads the corpus files into memory, runs the target on each, then keeps feeding it edited copies
// until the requested time has passed. run() stores each input in g_current before calling the
// target, which is how the SIGABRT handler installed by main() knows what to write out. A target
// reports a failure by aborting; its return value is ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// Global because a signal handler receives only the signal number and has no other way to reach
// the input.
std::string g_current;

void saveCurrent()
{
    // The suffix is a hash of the input, so the same failing bytes map to the same file name.
    const QString name = QStringLiteral("crash-%1-%2").arg(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), -1)).arg(qHash(QByteArray::fromStdString(g_current)));
    QFile f(name);
    if (f.open(QIODevice::WriteOnly))
        f.write(g_current.data(), qint64(g_current.size()));
    std::fprintf(stderr, "failing input saved to %s\n", qPrintable(QFileInfo(name).absoluteFilePath()));
}

void run(const std::string &input)
{
    g_current = input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.data()), input.size());
}

// Tokens that steer random edits toward the grammar of the inputs (JSON mostly).
const char *const kTokens[] = {"{", "}", "[", "]", ",", ":", "\"", "null", "true", "false", "0", "-1",
                               "1e400", "18446744073709551616", "\"a\"", "\\u0000", "\xff", "{\"\":", "[[[[", "0.5"};

// Works on its own copy, so the seeds stay intact. Applies 1 to 8 edits, each seeing the result of
// the one before.
std::string mutate(std::string s, const std::vector<std::string> &seeds, QRandomGenerator &rng)
{
    const int edits = 1 + int(rng.bounded(8));
    for (int e = 0; e < edits; ++e) {
        // pos may equal the size, which lets the inserts append; the edits that need an existing
        // byte check for that.
        const size_t pos = s.empty() ? 0 : rng.bounded(quint32(s.size() + 1));
        switch (rng.bounded(6)) {
        case 0: if (!s.empty() && pos < s.size()) s[pos] = char(rng.generate()); break;
        case 1: s.insert(pos, 1, char(rng.generate())); break;
        // Erases 1 to 16 bytes without passing the end: with 10 bytes and pos 7, 1 to 3 go.
        case 2: if (pos < s.size()) s.erase(pos, 1 + rng.bounded(quint32(std::min<size_t>(16, s.size() - pos)))); break;
        case 3: s.insert(pos, kTokens[rng.bounded(quint32(std::size(kTokens)))]); break;
        case 4: if (!seeds.empty()) {
                    const std::string &other = seeds[rng.bounded(quint32(seeds.size()))];
                    const size_t from = other.empty() ? 0 : rng.bounded(quint32(other.size()));
                    // Splices in up to 63 bytes of a seed; substr stops at that seed's end.
                    s.insert(pos, other.substr(from, rng.bounded(64)));
                }
                break;
        default: if (pos < s.size()) s.resize(pos); break;
        }
        if (s.size() > 4096)
            s.resize(4096);
    }
    return s;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SECONDS [CORPUS_DIR...]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    std::vector<std::string> seeds;
    for (int i = 2; i < argc; ++i) {
        const QDir dir(QString::fromLocal8Bit(argv[i]));
        // Sorting by name keeps the seed order stable, which the fixed random seed below relies on
        // to repeat its choices.
        for (const QFileInfo &fi : dir.entryInfoList(QDir::Files, QDir::Name)) {
            QFile f(fi.absoluteFilePath());
            if (f.open(QIODevice::ReadOnly))
                seeds.push_back(f.readAll().toStdString());
        }
    }
    // _Exit skips static destructors and exit handlers; 134 is 128 + 6, the status shells report
    // for SIGABRT.
    std::signal(SIGABRT, [](int) { saveCurrent(); std::_Exit(134); });
    for (const std::string &seed : seeds)
        run(seed);
    QRandomGenerator rng(20261215);
    QElapsedTimer clock;
    clock.start();
    long runs = 0;
    // The clock starts after the seeds and is read between runs. With 0 seconds, only the seeds
    // run.
    while (clock.elapsed() < qint64(seconds * 1000)) {
        const std::string base = seeds.empty() ? std::string() : seeds[rng.bounded(quint32(seeds.size()))];
        run(mutate(base, seeds, rng));
        ++runs;
    }
    std::fprintf(stderr, "%zu seeds and %ld mutated inputs passed\n", seeds.size(), runs);
    return 0;
}
