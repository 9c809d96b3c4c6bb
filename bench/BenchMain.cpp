// The bench's main: Google Benchmark's own, but a CSV table (printed or
// written to --benchmark_out) is written once at the end with every
// counter any run reported. The library's CSV reporter takes its columns
// from the first benchmark it is handed and stops the program when a later
// one reports a counter outside them, so a run of rows with counters of
// their own after others (or after a row that was skipped) ended before
// its table was written.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The library marks its CSV reporter as going away; it is the format the
// tables are read in until it does.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
class WholeCsvReporter : public benchmark::CSVReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override { runs_.insert(runs_.end(), runs.begin(), runs.end()); }
    void Finalize() override {
        // Handed over at once, the columns are those of every run.
        if (!runs_.empty()) benchmark::CSVReporter::ReportRuns(runs_);
        runs_.clear();
        benchmark::CSVReporter::Finalize();
    }

private:
    std::vector<Run> runs_;
};
#pragma GCC diagnostic pop

// Whether argv asks for `flag` as "csv" (--flag=csv).
bool AsksCsv(int argc, char** argv, const char* flag) {
    const std::string want = std::string("--") + flag + "=csv";
    for (int i = 1; i < argc; ++i)
        if (want == argv[i]) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool csvShown = AsksCsv(argc, argv, "benchmark_format");
    const bool csvWritten = AsksCsv(argc, argv, "benchmark_out_format");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    WholeCsvReporter shown, written;
    if (csvShown || csvWritten)
        benchmark::RunSpecifiedBenchmarks(csvShown ? &shown : nullptr, csvWritten ? &written : nullptr);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
