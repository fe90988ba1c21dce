// A block paste into the numerical table: 200 rows of 50 numbers from the clipboard into a
// QStandardItemModel through NumericalTableView::paste (parsing, checks, writes with the
// model's signals blocked for all rows but the last), beside the bare writes of the same
// cells with the signals blocked. And 500 search reports into the projector search panel
// (copy, hand-over to the UI thread, address padding, the duplicate check against every row,
// the insert with sorting paused), beside inserting the same rows into a bare QTableWidget.
// Widgets live on the UI thread, so every case runs on one thread.
#include "Qt/HVLQtGui/NumericalTableView.h"
#include "Qt/HVLQtGui/search/ProjectorSearchPanel.h"
#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/DeviceType.h"

#include "BenchThreads.h"
#include <QApplication>
#include <QClipboard>
#include <QStandardItemModel>
#include <QTableWidget>
#include <benchmark/benchmark.h>

#include <memory>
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

constexpr int kReports = 500;

class BenchProjectorType : public DeviceType {
public:
    BenchProjectorType() : DeviceType(L"BenchProjector", L"1.0", L"Projector", nullptr, nullptr) {}
    bool isSameType(const DeviceType* other) const override { return other == this; }
};

std::vector<std::unique_ptr<DeviceTemplate>> reports() {
    static BenchProjectorType type;
    std::vector<std::unique_ptr<DeviceTemplate>> result;
    for (int i = 0; i < kReports; ++i) {
        const std::wstring location = L"10.1." + std::to_wstring(i / 200) + L"." + std::to_wstring(i % 200) + L":3003";
        result.push_back(std::make_unique<DeviceTemplate>(type, CommunicatorTemplate(L"Ethernet", location, L"")));
    }
    return result;
}

void BM_SearchPanelReports(benchmark::State& state) {
    application();
    PlyraBench::ThreadLimit limit(1);
    const auto found = reports();
    for (auto _ : state) {
        state.PauseTiming();
        auto panel = std::make_unique<ProjectorSearchPanel>(nullptr, nullptr, -1, -1);
        auto* table = panel->findChild<QTableWidget*>(QStringLiteral("resultsTable"));
        state.ResumeTiming();
        for (const auto& report : found)
            panel->deviceFound(report.get());
        QCoreApplication::sendPostedEvents(panel.get());
        state.PauseTiming();
        if (table->rowCount() != kReports)
            state.SkipWithError("reports were lost");
        panel.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_SearchPanelReports)->Unit(benchmark::kMillisecond);

void BM_BareTableWidgetRows(benchmark::State& state) {
    application();
    PlyraBench::ThreadLimit limit(1);
    QStringList texts;
    for (int i = 0; i < kReports; ++i)
        texts << ProjectorSearchPanel::normalizeLocation(QStringLiteral("10.1.%1.%2:3003").arg(i / 200).arg(i % 200));
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<QTableWidget>(0, 4);
        state.ResumeTiming();
        for (int row = 0; row < kReports; ++row) {
            table->insertRow(row);
            auto* number = new QTableWidgetItem;
            number->setData(Qt::DisplayRole, row + 1);
            table->setItem(row, 0, number);
            table->setItem(row, 1, new QTableWidgetItem(texts[row]));
        }
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_BareTableWidgetRows)->Unit(benchmark::kMillisecond);

}  // namespace
