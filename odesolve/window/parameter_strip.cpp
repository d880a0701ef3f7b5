#include "odesolve/window/parameter_strip.h"

#include "odesolve/window/equations_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

namespace odesolve {

ParameterStrip::ParameterStrip(EquationsPanel* panel, QWidget* parent) : QWidget(parent), panel_(panel)
{
    setObjectName(QStringLiteral("ParameterStrip"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    connect(panel_, &EquationsPanel::ParametersChanged, this, &ParameterStrip::rebuild);
    rebuild();
}

void ParameterStrip::rebuild()
{
    for (QWidget* w : pieces_) delete w;
    pieces_.clear();
    Sliders.clear();
    Labels.clear();
    auto* line = static_cast<QHBoxLayout*>(layout());
    while (QLayoutItem* item = line->takeAt(0)) delete item; // the stretch
    for (std::size_t i = 0; i < panel_->Parameter.size(); ++i) {
        const ParameterRow& row = panel_->Parameter[i];
        auto* label = new QLabel;
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("mmmm = -0.000")));
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(row.Slider->minimum(), row.Slider->maximum());
        slider->setPageStep(row.Slider->pageStep());
        slider->setAccessibleName(row.Value->accessibleName() + QStringLiteral(" on the plot"));
        slider->setMinimumWidth(80);
        line->addWidget(label);
        line->addWidget(slider, 1);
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
        connect(theirs, &QSlider::valueChanged, this, [this, i] { follow(i); });
        connect(row.Value, &QLineEdit::textChanged, this, [this, i] { follow(i); });
        connect(row.From, &QLineEdit::textChanged, this, [this, i] { follow(i); });
        connect(row.To, &QLineEdit::textChanged, this, [this, i] { follow(i); });
        follow(i);
    }
    line->addStretch(0);
    setVisible(!Sliders.empty());
}

void ParameterStrip::follow(std::size_t i)
{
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
