// The "Table" tab as it is painted: the text of every cell recorded from the
// grid's own painting (the style's layout and cutting, the real font), for
// runs of many shapes at widths from 300 to 1600 pixels.
#include "odesolve/window/solution_table.h"

#include "platform/floatconv.h"
#include "platform/form.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextItem>
#include <QToolTip>
#include <QVBoxLayout>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace odesolve {

namespace {

// A device that keeps the texts painted on it, where they stand, and their
// fonts; its size and resolution are those of the widget it stands in for.
class TextRecorder final : public QPaintDevice {
public:
    struct Piece {
        QPointF at; // the start of the text's baseline, in device pixels
        QString text;
        QFont font;
    };

    explicit TextRecorder(const QWidget* like) : like_(like), engine_(pieces) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

    std::vector<Piece> pieces;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return like_->width();
        case PdmHeight: return like_->height();
        case PdmWidthMM: return like_->widthMM();
        case PdmHeightMM: return like_->heightMM();
        case PdmNumColors: return std::numeric_limits<int>::max();
        case PdmDepth: return 32;
        case PdmDpiX: return like_->logicalDpiX();
        case PdmDpiY: return like_->logicalDpiY();
        case PdmPhysicalDpiX: return like_->physicalDpiX();
        case PdmPhysicalDpiY: return like_->physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        explicit Engine(std::vector<Piece>& pieces) : QPaintEngine(QPaintEngine::AllFeatures), pieces_(pieces) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            pieces_.push_back({painter()->deviceTransform().map(at), item.text(), item.font()});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        std::vector<Piece>& pieces_;
    };

    const QWidget* like_;
    mutable Engine engine_;
};

// What the user sees in each cell: the texts painted in it, left to right.
struct PaintedCell {
    QString text;
    QFont font;
    double left = 0, right = 0; // where the text starts and ends, from the cell's left edge
};

using Painted = std::map<std::pair<int, int>, PaintedCell>;

void RecordViewport(const QTableView* grid, Painted& cells)
{
    TextRecorder recorder(grid->viewport());
    grid->viewport()->render(&recorder);
    std::map<std::pair<int, int>, std::vector<TextRecorder::Piece>> byCell;
    for (const TextRecorder::Piece& p : recorder.pieces) {
        const QModelIndex index = grid->indexAt(p.at.toPoint());
        if (index.isValid()) byCell[{index.row(), index.column()}].push_back(p);
    }
    for (auto& [cell, pieces] : byCell) {
        std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.at.x() < b.at.x(); });
        const double edge = grid->columnViewportPosition(cell.second);
        PaintedCell painted{QString(), pieces.front().font, pieces.front().at.x() - edge, pieces.front().at.x() - edge};
        for (const TextRecorder::Piece& p : pieces) {
            painted.text += p.text;
            painted.right =
                std::max(painted.right, p.at.x() - edge + QFontMetricsF(p.font).horizontalAdvance(p.text));
        }
        cells[cell] = painted;
    }
}

void RecordHeader(QHeaderView* header, std::map<int, QString>& names)
{
    TextRecorder recorder(header);
    header->render(&recorder);
    std::map<int, QString> now;
    for (const TextRecorder::Piece& p : recorder.pieces) now[header->logicalIndexAt(p.at.toPoint())] += p.text;
    for (const auto& [column, text] : now) names[column] = text;
}

// Every cell and column name, painted at each place the scroll bars can take
// the grid to.
Painted PaintEveryCell(QTableView* grid, std::map<int, QString>& header)
{
    Painted cells;
    QScrollBar* down = grid->verticalScrollBar();
    QScrollBar* across = grid->horizontalScrollBar();
    for (int v = 0;; v = std::min(v + std::max(down->pageStep(), 1), down->maximum())) {
        down->setValue(v);
        for (int h = 0; h <= across->maximum(); ++h) {
            across->setValue(h);
            QApplication::processEvents();
            RecordViewport(grid, cells);
            RecordHeader(grid->horizontalHeader(), header);
        }
        if (v == down->maximum()) break;
    }
    down->setValue(0);
    across->setValue(0);
    return cells;
}

// Digits from the first nonzero one to the last nonzero one: a text with
// fewer digits than asked for has lost only zeros.
int SignificantDigits(const std::string& text)
{
    std::string digits;
    for (char c : text.substr(0, text.find('E')))
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits.push_back(c);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return std::max(static_cast<int>(digits.size()), 1);
}

// The fewest significant digits that C's own rounding needs to read back as
// `value`.
int FewestDigitsThatReadBack(double value)
{
    for (int k = 1; k <= 17; ++k) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", k - 1, value);
        if (std::strtod(text, nullptr) == value) return k;
    }
    return 17;
}

// `value` rounded by C to `digits` significant digits, read back.
double RoundedByC(double value, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
    return std::strtod(text, nullptr);
}

bool SameDouble(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// A run of some shape, as the table is handed it.
struct Shape {
    const char* what;
    int numEq, numReturn;
    std::function<double(int row)> x;
    std::function<double(int row, int eq)> y;
    bool rounds = false; // too wide for the narrowest grid whole
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.what; }

LastRun RunOf(const Shape& shape)
{
    IntegratorSession session;
    session.NumEq = shape.numEq;
    session.NumReturn = shape.numReturn;
    for (int r = 0; r <= shape.numReturn; ++r) {
        session.Solution[static_cast<std::size_t>(r)][0] = shape.x(r);
        for (int e = 1; e <= shape.numEq; ++e) session.Solution[static_cast<std::size_t>(r)][static_cast<std::size_t>(e)] = shape.y(r, e);
    }
    LastRun run;
    run.Replace(session, PlotTrace{});
    return run;
}

// x as the built-in model steps it, h added at each step.
double Stepped(int row, double h, int stepsPerRow)
{
    double x = 0;
    for (int i = 0; i < row * stepsPerRow; ++i) x += h;
    return x;
}

const Shape kShapes[] = {
    {"one equation, x in tenths", 1, 10, [](int r) { return r * 0.1; }, [](int r, int) { return std::exp(r * 0.1); }},
    {"one equation, whole x and y growing", 1, 20, [](int r) { return r; }, [](int r, int) { return std::exp(r); }},
    {"one equation decaying", 1, 50, [](int r) { return r * 0.4; },
     [](int r, int) { return std::exp(-r * 0.4); }, true},
    {"two equations, tiny and huge", 2, 30, [](int r) { return -r * 1e-3; },
     [](int r, int e) {
         return e == 1 ? std::numeric_limits<double>::denorm_min() * r * 977 : (r % 2 ? -DBL_MAX : DBL_MAX) / (r + 1);
     }, true},
    {"three equations, the model's sizes", 3, 50, [](int r) { return Stepped(r, 0.1, 2); },
     [](int r, int e) { return (1 - std::exp(-0.05 * r * e)) * 0.0799627498544665 * e + 0.0039962749854466 * (r == 1); },
     true},
    {"ten equations of every size and sign", 10, 50, [](int r) { return 1000 + r * (1.0 / 3.0); },
     [](int r, int e) {
         const double sizes[] = {0, 1e-300, -1e-5, 1.0 / 3.0, -123456789, 0.1 + 0.2, 7, -2.5e15, 1e100, -0.0};
         return e == 10 ? (r % 3 ? -0.0 : 0.000746590677675535 * r) : sizes[e - 1] * (1 + r / 7.0) + (e == 1) * r;
     }, true},
    {"ten equations of short values", 10, 8, [](int r) { return r; }, [](int r, int e) { return r * e - 0.5; }},
};

class PaintedTable : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override
    {
        // In a form, so that the table has the form's font, as in the window.
        host = std::make_unique<platform::TForm>();
        table = new SolutionTable;
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(table);
        run = RunOf(GetParam());
        table->ShowRun(run);
        host->resize(600, 400);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    // Paints every cell and checks each against the value it stands for.
    void CheckEveryCell(const std::string& where)
    {
        QApplication::processEvents();
        QTableView* grid = table->Grid;
        const TSolutionMatrix& rows = run.Session().Solution;
        const int columns = grid->model()->columnCount(), count = grid->model()->rowCount();
        const int viewport = grid->viewport()->width();
        int sum = 0;
        for (int c = 0; c < columns; ++c) sum += grid->columnWidth(c);
        const bool scrolls = grid->horizontalScrollBar()->isVisible();
        // The columns share the grid's width; only a table that cannot show
        // seven digits of every value in it is wider, and scrolls.
        if (!scrolls) {
            EXPECT_EQ(sum, viewport) << where;
        } else {
            EXPECT_GT(sum, viewport) << where;
        }

        std::map<int, QString> header;
        const Painted painted = PaintEveryCell(grid, header);
        std::map<int, QString> names{{0, "x"}};
        for (int e = 1; e < columns; ++e) names[e] = QStringLiteral("y%1").arg(e);
        EXPECT_EQ(header, names) << where;
        QAccessibleTableInterface* access = QAccessible::queryAccessibleInterface(grid)->tableInterface();
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        for (int r = 0; r < count; ++r)
            for (int c = 0; c < columns; ++c) {
                const std::string at = where + " row " + std::to_string(r) + " column " + std::to_string(c);
                const double value = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                const QString whole = grid->model()->index(r, c).data().toString();
                // The whole text: the fewest digits that read back bit for bit.
                EXPECT_TRUE(SameDouble(platform::StrToFloat(whole.toStdString()), value)) << at;
                EXPECT_EQ(SignificantDigits(whole.toStdString()), FewestDigitsThatReadBack(value))
                    << at << ": " << whole.toStdString();
                EXPECT_EQ(access->cellAt(r, c)->text(QAccessible::Name), whole) << at;

                const auto cell = painted.find({r, c});
                ASSERT_NE(cell, painted.end()) << at << " is not painted";
                const QString text = cell->second.text;
                const std::string shown = text.toStdString();
                EXPECT_EQ(text, table->ShownText(r, c)) << at;
                ASSERT_FALSE(text.isEmpty()) << at;
                EXPECT_FALSE(text.contains(QChar(0x2026))) << at << ": " << shown;
                EXPECT_TRUE(text.back().isDigit()) << at << ": " << shown;
                // Inside its cell, clear of the style's margins.
                EXPECT_GE(cell->second.left, margin - 0.01) << at;
                EXPECT_LE(cell->second.right, grid->columnWidth(c) - 1 - margin + 0.01) << at;
                if (text == whole) continue;
                ++rounded;
                // Rounded: to seven digits at least (zeros after the last
                // digit shown are not written), as C rounds, to a value a
                // double holds, and only because the whole value has no room.
                EXPECT_FALSE(scrolls) << at;
                const int digits = std::max(SignificantDigits(shown), 7);
                const double rounded = RoundedByC(value, digits);
                ASSERT_TRUE(std::isfinite(rounded)) << at << ": " << shown;
                EXPECT_TRUE(SameDouble(platform::StrToFloat(shown), rounded))
                    << at << ": " << shown << " for " << whole.toStdString();
                EXPECT_GT(QFontMetricsF(cell->second.font).horizontalAdvance(whole),
                          grid->columnWidth(c) - 1 - 2 * margin)
                    << at << ": " << shown << " for " << whole.toStdString();
            }
    }

    std::unique_ptr<platform::TForm> host;
    SolutionTable* table = nullptr;
    LastRun run;
    int rounded = 0; // painted cells that showed fewer digits than their whole text
};

TEST_P(PaintedTable, PaintsEveryCellWholeOrRoundedToTheDigitsItHasRoomFor)
{
    for (int height : {1100, 260})
        for (int width : {300, 340, 420, 500, 640, 800, 1000, 1250, 1600}) {
            host->resize(width, height);
            CheckEveryCell(std::to_string(width) + " x " + std::to_string(height));
        }
    // Another font: the columns are measured again.
    QFont larger(QStringLiteral("DejaVu Sans"));
    larger.setPixelSize(15);
    table->Grid->setFont(larger);
    for (int width : {420, 900}) {
        host->resize(width, 500);
        CheckEveryCell(std::to_string(width) + " in a larger font");
    }
    // The tables too wide for their whole values at the narrow widths round.
    EXPECT_EQ(rounded > 0, GetParam().rounds) << rounded;
}

INSTANTIATE_TEST_SUITE_P(Shapes, PaintedTable, ::testing::ValuesIn(kShapes), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// Every text the table gives of a value, but what a narrow cell paints, is
// the fewest digits that read back to that double: the model's text, the
// accessible name, the tooltip of a rounded cell, a one-cell copy, Copy and
// Copy all; "-0" stays "-0". Read back with the programs' own reading and C's.
TEST(TableCopies, EveryTextOfAValueReadsBackToItBitForBit)
{
    const double values[] = {0.1 + 0.2, DBL_MAX, -0.0, std::numeric_limits<double>::denorm_min(), 3e-320,
                             1e-5, 123456789, 1.0 / 3.0, -2.0 / 3.0, -1234.5678901234567};
    const QStringList texts = {"0.30000000000000004", "1.7976931348623157E308", "-0", "5E-324", "3E-320",
                               "1E-5", "123456789", "0.3333333333333333", "-0.6666666666666666",
                               "-1234.5678901234567"};
    const int n = static_cast<int>(std::size(values));
    const Shape shape{"", 3, n - 1, [](int r) { return r + 0.5; }, [&](int r, int e) { return values[r] * (e == 2 ? -1 : 1); }};
    platform::TForm host;
    auto* table = new SolutionTable;
    (new QVBoxLayout(&host))->addWidget(table);
    const LastRun run = RunOf(shape);
    table->ShowRun(run);
    host.resize(330, 400);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QApplication::processEvents();
    QTableView* grid = table->Grid;

    const auto readsBack = [](const QString& text, double value) {
        const std::string t = text.toStdString();
        return SameDouble(platform::StrToFloat(t), value) && SameDouble(std::strtod(t.c_str(), nullptr), value);
    };
    const auto tooltipOf = [&](int r, int c) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("qtooltip_label")) w->hide();
        grid->scrollTo(grid->model()->index(r, c));
        const QPoint at = grid->visualRect(grid->model()->index(r, c)).center();
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QAccessibleTableInterface* access = QAccessible::queryAccessibleInterface(grid)->tableInterface();
    int rounded = 0;
    for (int r = 0; r < n; ++r) {
        EXPECT_EQ(grid->model()->index(r, 1).data().toString(), texts[r]);
        EXPECT_EQ(grid->model()->index(r, 2).data().toString(),
                  texts[r].startsWith('-') ? texts[r].mid(1) : "-" + texts[r]);
        for (int c = 0; c < 4; ++c) {
            const double value = run.Session().Solution[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const QString whole = grid->model()->index(r, c).data().toString();
            EXPECT_TRUE(readsBack(whole, value)) << whole.toStdString();
            EXPECT_EQ(access->cellAt(r, c)->text(QAccessible::Name), whole);
            grid->clearSelection();
            grid->selectionModel()->select(grid->model()->index(r, c), QItemSelectionModel::Select);
            QApplication::clipboard()->clear();
            table->CopyAction->trigger();
            EXPECT_EQ(QApplication::clipboard()->text(), whole);
            if (table->ShownText(r, c) != whole) {
                ++rounded;
                EXPECT_EQ(tooltipOf(r, c), whole);
            }
        }
    }
    EXPECT_GT(rounded, 0); // the tooltips were tried

    // Copy of a block and Copy all: every field reads back.
    for (QAction* action : {table->CopyAction, table->CopyAllAction}) {
        grid->selectAll();
        QApplication::clipboard()->clear();
        action->trigger();
        const QStringList lines = QApplication::clipboard()->text().split('\n');
        ASSERT_EQ(lines.size(), n + 2); // a header, the rows, and "" after the last line feed
        EXPECT_EQ(lines[0], "x\ty1\ty2\ty3");
        for (int r = 0; r < n; ++r) {
            const QStringList fields = lines[r + 1].split('\t');
            ASSERT_EQ(fields.size(), 4);
            for (int c = 0; c < 4; ++c)
                EXPECT_TRUE(readsBack(fields[c], run.Session().Solution[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]))
                    << fields[c].toStdString();
        }
    }
}

} // namespace

} // namespace odesolve
