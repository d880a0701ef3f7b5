#pragma once
// The parameters' sliders again under the plot, so that a drag is watched
// where it acts: each moves its row's slider on the "Equations" tab, which
// holds the value and runs the system, and follows it back.

#include <QWidget>

#include <vector>

class QLabel;
class QSlider;

namespace odesolve {

class EquationsPanel;

class ParameterStrip : public QWidget {
    Q_OBJECT
public:
    explicit ParameterStrip(EquationsPanel* panel, QWidget* parent = nullptr);

    // [i]: parameter row i's, "<name> on the plot", and its "<name> = <value>".
    std::vector<QSlider*> Sliders;
    std::vector<QLabel*> Labels;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void follow(std::size_t i);
    int pairsPerRow() const; // what the width holds
    void place();            // the pairs into rows of pairsPerRow()

    EquationsPanel* const panel_;
    std::vector<QWidget*> pieces_; // this strip's widgets, each row's two
    int placedPerRow_ = 1;
};

} // namespace odesolve
