// The conversion of one large 4.0 register (30,000 records) on the scripted machine, and the
// progress counter alone, to show what share of a conversion the counter takes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "installstate/install_state.h"
#include "panels/panels.h"
#include "support/machine_testing.h"

namespace {

// Times ConvertRegisterFile over a generated register, and separately the cursor move and number
// print it does for each record. Both benchmarks boot the machine first, because the conversion
// uses state.today and state.panelTop. The register is written once, before timing, while each
// iteration reopens it and creates the output again. The count must not exceed 32767, since the
// conversion numbers records in a signed 16-bit integer.
constexpr int kRecords = 30000;

// A 4.0 register of kRecords data records; the last entry of the last record ends it.
void WriteLargeRegister(const std::string& path) {
    // One record more than kRecords, because the conversion skips record 0 and starts reading at
    // record 1.
    std::vector<std::uint8_t> file(static_cast<std::size_t>(kRecords + 1) * kOldRegisterRecordSize, 0);
    file[0] = file[1] = 0xFF;
    for (int n = 1; n <= kRecords; ++n) {
        std::uint8_t* rec = file.data() + static_cast<std::size_t>(n) * kOldRegisterRecordSize;
        for (int i = 0; i < kRegisterEntries; ++i) {
            rec[2 + 2 * i] = 0xC5;  // 1989
            rec[3 + 2 * i] = 0x07;
            rec[16 + i] = 3;
            rec[23 + i] = 12;
            // The conversion loop ends only at this marker; without it, reading would run on past
            // the last record.
            const bool end = n == kRecords && i == kRegisterEntries - 1;
            const std::int16_t code = end ? kEndMarker : static_cast<std::int16_t>(i);
            rec[51 + 2 * i] = static_cast<std::uint8_t>(code & 0xFF);
            rec[52 + 2 * i] = static_cast<std::uint8_t>((code >> 8) & 0xFF);
            // Entries 0, 1, 3, 4 and 6 pass the deposit or payment test and get a new code, except
            // the marker; 2 and 5 keep theirs.
            const char* text = i % 3 == 0 ? "<Deposit>" : i % 3 == 1 ? "Payment of the month" : "Groceries";
            rec[107 + 24 * i] = static_cast<std::uint8_t>(std::strlen(text));
            std::memcpy(rec + 108 + 24 * i, text, std::strlen(text));
        }
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // conversion opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

void BootBenchMachine(std::string& dir) {
    dir = MakeTestDirectory("convert_bench");
    StartMachineForTest({{"DOSPC_C", dir}, {"DOSPC_START", "C:\\"}});
    state.today = {1991, 7, 14};
    state.colorMode = true;  // progress rows from row 13
}

void BM_ConvertRegister30000(benchmark::State& bench) {
    std::string dir;
    BootBenchMachine(dir);
    WriteLargeRegister(dir + "/OLD.DTA");
    for (auto _ : bench) {
        DataFile oldFile;
        DataFile newFile;
        DataFileOpen(oldFile, "C:\\OLD.DTA", kOldRegisterRecordSize);
        DataFileCreate(newFile, "C:\\NEW.DTA", kRegisterRecordSize);
        ConvertRegisterFile(oldFile, newFile, 1);
        DataFileCloseRaw(oldFile);
        DataFileClose(newFile);
        // The count includes record 0, hence 30,001.
        if (newFile.recordCount != kRecords + 1) bench.SkipWithError("wrong record count");
    }
    bench.SetItemsProcessed(bench.iterations() * kRecords);
}
BENCHMARK(BM_ConvertRegister30000)->Unit(benchmark::kMillisecond);

// The counter of one large conversion by itself: GotoXY and a six-column number per record.
void BM_ProgressCounter30000(benchmark::State& bench) {
    std::string dir;
    BootBenchMachine(dir);
    constexpr PanelCount kCount{65, 6};
    for (auto _ : bench) {
        for (int n = 1; n <= kRecords; ++n) ShowCount(kCount, 1, n);
    }
    bench.SetItemsProcessed(bench.iterations() * kRecords);
}
BENCHMARK(BM_ProgressCounter30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
