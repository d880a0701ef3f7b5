#pragma once
// The shape mover's window: two buttons choose the figure that the numeric
// keypad steers. Figures are drawn into an image the size of the client area,
// and the paint event only shows that image.

#include "shapemove/graphobj.h"

#include "platform/canvas.h"
#include "platform/form.h"

#include <QImage>
#include <QPushButton>

#include <cstdint>
#include <memory>

namespace shapemove {

class TForm1 : public platform::TForm {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    QPushButton* RECT;
    QPushButton* LINE;

    // What has been drawn so far, in client coordinates.
    const QImage& Picture() const { return image_; }
    const TRECT& Square() const { return *RectObj; }
    const TLINE& Line() const { return *LineObj; }
    std::int32_t SteeringMode() const { return Mode; }

protected:
    void FormKeyDown(std::uint16_t Key, Qt::KeyboardModifiers Shift) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Run only through the window's own wiring.
    void FormCreate();
    void RECTClick();
    void LINEClick();

    QImage image_;
    TCanvas canvas_;
    std::unique_ptr<TRECT> RectObj;
    std::unique_ptr<TLINE> LineObj;
    std::int32_t Mode = 0; // 0 none chosen yet, 1 the square, 2 the line
};

extern TForm1* Form1;

} // namespace shapemove
