// Writes a results file of the given number of rows into the data folder
// ($XDG_DATA_HOME/...), for trying the real window with a huge table:
//   make_results_file 1000000
// The rows are the benchmarks' keywords, with a position for each of six sources.
#include "bench/BenchFill.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool ok = false;
    const int rows = argc == 2 ? QString::fromLocal8Bit(argv[1]).toInt(&ok) : 0;
    if (!ok || rows < 0) {
        std::fprintf(stderr, "usage: make_results_file ROWS\n");
        return 2;
    }
    CGenericTableData table;
    Fill(table, rows);
    const char* more[] = {"DuckDuckGo", "YouTube", "Amazon", "Wikipedia"};
    for (int r = 0; r < rows; ++r) {
        for (int s = 0; s < 4; ++s) {
            if ((r + s) % (3 + s) != 0)
                table.SetValue(r, QString::fromLatin1(more[s]), CVariant::UI1(std::uint8_t(1 + (r + s) % 10)));
        }
    }
    CStandardErrorSink sink;
    return SaveTableToDataFolder(kResultsFileName, table, &sink) ? 0 : 1;
}
