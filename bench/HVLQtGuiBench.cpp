// A block paste into the numerical table: 200 rows of 50 numbers from the clipboard into a
// QStandardItemModel through NumericalTableView::paste (parsing, checks, writes with the
// model's signals blocked for all rows but the last), beside the bare writes of the same
// cells with the signals blocked. Widgets live on the UI thread, so both run on one thread.
#include "Qt/HVLQtGui/NumericalTableView.h"

#include "BenchThreads.h"
#include <QApplication>
#include <QClipboard>
#include <QStandardItemModel>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kRows = 200;
constexpr int kColumns = 50;

QApplication& application() {
    static int argc = 1;
    static char name[] = "HVLQtGuiBench";
    static char* argv[] = {name, nullptr};
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    (void)offscreen;
    return app;
}

// Two blocks of different numbers, so that every write of a round changes its cell (a model
// skips writes of the value a cell already holds).
std::vector<std::vector<QString>> cells(int round) {
    std::vector<std::vector<QString>> rows(kRows, std::vector<QString>(kColumns));
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            rows[r][c] = QString::number(r * 0.25 + c + round * 0.5, 'f', 3);
        }
    }
    return rows;
}

QString clipboardText(const std::vector<std::vector<QString>>& rows) {
    QString text;
    for (const auto& row : rows) {
        for (const QString& cell : row) {
            text += cell;
            text += QLatin1Char('\t');
        }
        text += QLatin1Char('\n');
    }
    return text;
}

void BM_NumericalTablePaste(benchmark::State& state) {
    application();
    PlyraBench::ThreadLimit limit(1);
    QStandardItemModel model(kRows, kColumns);
    NumericalTableView view;
    view.setModel(&model);
    view.selectAll();
    const QString texts[2] = {clipboardText(cells(0)), clipboardText(cells(1))};
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QApplication::clipboard()->setText(texts[round % 2]);
        view.selectAll();
        state.ResumeTiming();
        view.paste();
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_NumericalTablePaste)->Unit(benchmark::kMillisecond);

void BM_SetDataSignalsBlocked(benchmark::State& state) {
    application();
    PlyraBench::ThreadLimit limit(1);
    QStandardItemModel model(kRows, kColumns);
    const std::vector<std::vector<QString>> blocks[2] = {cells(0), cells(1)};
    int round = 0;
    for (auto _ : state) {
        const auto& block = blocks[round % 2];
        const bool wasBlocked = model.blockSignals(true);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                model.setData(model.index(r, c), block[r][c], Qt::EditRole);
            }
        }
        model.blockSignals(wasBlocked);
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_SetDataSignalsBlocked)->Unit(benchmark::kMillisecond);

}  // namespace
