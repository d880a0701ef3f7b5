/*
 * Keeps a second set of parameter sliders in step with the rows of the equations panel, which
 * remains the owner of the values. When the panel's rows change, the label and slider pairs are
 * thrown away and made again, one per row in row order. A drag here is passed to the row's own
 * slider, and the change that slider or its boxes then signal comes back to refresh the label and
 * position. The pairs are wrapped into as many columns as the width allows.
 */
#include "odesolve/window/parameter_strip.h"

#include "odesolve/window/equations_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace odesolve {

namespace {
constexpr int kSliderWidth = 70; // the least a slider of a hundred steps is given
} // namespace

ParameterStrip::ParameterStrip(EquationsPanel* panel, QWidget* parent) : QWidget(parent), panel_(panel)
{
    setObjectName(QStringLiteral("ParameterStrip"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(2);
    connect(panel_, &EquationsPanel::ParametersChanged, this, &ParameterStrip::rebuild);
    // Rows the panel already has would otherwise stay unseen until its next ParametersChanged.
    rebuild();
}

void ParameterStrip::rebuild()
{
    for (QWidget* w : pieces_) delete w;
    pieces_.clear();
    Sliders.clear();
    Labels.clear();
    for (std::size_t i = 0; i < panel_->Parameter.size(); ++i) {
        const ParameterRow& row = panel_->Parameter[i];
        auto* label = new QLabel;
        // A fixed minimum, whatever the text, keeps the pair width the same while values change,
        // so pairsPerRow can measure the first label for all.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("mmm = 0.000")));
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(row.Slider->minimum(), row.Slider->maximum());
        slider->setPageStep(row.Slider->pageStep());
        slider->setAccessibleName(row.Value->accessibleName() + QStringLiteral(" on the plot"));
        slider->setMinimumWidth(kSliderWidth);
        pieces_.push_back(label);
        pieces_.push_back(slider);
        Sliders.push_back(slider);
        Labels.push_back(label);

        QSlider* const theirs = row.Slider;
        // Held here, held there: the row's run waits for the release as a drag of its own would.
        connect(slider, &QSlider::sliderPressed, theirs, [theirs] { theirs->setSliderDown(true); });
        connect(slider, &QSlider::sliderReleased, theirs, [theirs] { theirs->setSliderDown(false); });
        connect(slider, &QSlider::valueChanged, theirs, [theirs](int position) {
            if (theirs->value() != position) theirs->setValue(position);
        });
        // The index is captured, not the row: the reference is into a vector that may change
        // later.
        connect(theirs, &QSlider::valueChanged, this, [this, i] { follow(i); });
        connect(row.Value, &QLineEdit::textChanged, this, [this, i] { follow(i); });
        connect(row.From, &QLineEdit::textChanged, this, [this, i] { follow(i); });
        connect(row.To, &QLineEdit::textChanged, this, [this, i] { follow(i); });
        follow(i);
    }
    place();
    setVisible(!Sliders.empty());
}

int ParameterStrip::pairsPerRow() const
{
    if (Labels.empty()) return 1;
    const int spacing = static_cast<const QGridLayout*>(layout())->horizontalSpacing();
    // The last pair needs no gap after it, hence the spacing added to the width. With labels of 90
    // and a spacing of 6 a pair takes 172, so a width of 500 gives 506 / 172 = 2 pairs.
    const int pair = Labels.front()->minimumWidth() + kSliderWidth + 2 * spacing;
    return std::clamp((width() + spacing) / pair, 1, static_cast<int>(Labels.size()));
}

void ParameterStrip::place()
{
    // As many label and slider pairs a row as the width holds, the next below:
    // never one over another.
    auto* grid = static_cast<QGridLayout*>(layout());
    for (QWidget* w : pieces_) grid->removeWidget(w);
    placedPerRow_ = pairsPerRow();
    for (std::size_t i = 0; i < Sliders.size(); ++i) {
        // With 2 pairs a row, i = 3 lands in row 1, label in column 2 and slider in column 3.
        const int row = static_cast<int>(i) / placedPerRow_, column = 2 * (static_cast<int>(i) % placedPerRow_);
        grid->addWidget(Labels[i], row, column);
        grid->addWidget(Sliders[i], row, column + 1);
    }
    // Only slider columns in use stretch; the grid keeps columns from an earlier, wider placement,
    // and these go back to 0.
    for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnStretch(c, c % 2 == 1 && c < 2 * placedPerRow_ ? 1 : 0);
}

void ParameterStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (pairsPerRow() != placedPerRow_) place();
}

void ParameterStrip::follow(std::size_t i)
{
    // A captured index can be past the end once there are fewer rows.
    if (i >= Sliders.size() || i >= panel_->Parameter.size()) return;
    const ParameterRow& row = panel_->Parameter[i];
    Labels[i]->setText(row.Name->text() + QStringLiteral(" = ") + row.Value->text());
    QSlider* slider = Sliders[i];
    slider->setEnabled(row.Slider->isEnabled());
    if (slider->value() != row.Slider->value()) {
        const QSignalBlocker quiet(slider); // the row moved: nothing to hand back
        slider->setValue(row.Slider->value());
    }
}

} // namespace odesolve
