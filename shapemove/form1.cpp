/*
 * Clicks and keypad keys change two figures, which draw through one canvas into an image that
 * outlives each paint, and painting only copies the exposed part of it. A click turns key preview
 * on and chooses the figure to steer; later keys move that figure. The click and key handlers draw
 * first and then call update() to bring the image to the screen.
 */
#include "shapemove/form1.h"

#include "platform/formbuilding.h"
#include "platform/virtualkeys.h"

#include <QPainter>
#include <QResizeEvent>

namespace shapemove {

TForm1* Form1 = nullptr;

namespace {

QImage BackgroundImage(QSize size, const QPalette& palette)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(platform::ToQColor(platform::clBtnFace, palette));
    return image;
}

} // namespace

TForm1::TForm1()
    : image_(BackgroundImage(QSize(696, 481), platform::DrawingPalette(palette()))),
      canvas_(image_, platform::DrawingPalette(palette()))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Objects - RECT and LINE"));
    SetBounds(284, 156, 696, 481);
    // The image covers the client area; nothing else needs to paint under it.
    setAttribute(Qt::WA_OpaquePaintEvent);

    RECT = Place(new QPushButton(QStringLiteral("ПРЯМОУГОЛЬНИК")), "RECT", 552, 8, 121, 49);
    LINE = Place(new QPushButton(QStringLiteral("ЛИНИЯ")), "LINE", 552, 64, 121, 49);
    platform::ChainTabOrder({RECT, LINE});
    RECT->setFocus();

    OnClick(RECT, &TForm1::RECTClick);
    OnClick(LINE, &TForm1::LINEClick);
    FormCreate();
}

TForm1::~TForm1() = default;

// The figures keep a reference to canvas_, so it must outlive them. They are placed here but not
// drawn, so the window opens empty.
void TForm1::FormCreate()
{
    RectObj = std::make_unique<TRECT>(20, 420, 110, platform::clBlack, canvas_);
    LineObj = std::make_unique<TLINE>(500, 250, 80, platform::clRed, canvas_);
}

void TForm1::RECTClick()
{
    SetKeyPreview(true);
    Mode = 1;
    RectObj->Show();
    update();
}

void TForm1::LINEClick()
{
    SetKeyPreview(true);
    Mode = 2;
    LineObj->Show();
    update();
}

void TForm1::FormKeyDown(std::uint16_t Key, Qt::KeyboardModifiers)
{
    // Mode 0 would pick the line too, but keys arrive here only after a click has set Mode.
    TGraphObj& target = Mode == 1 ? static_cast<TGraphObj&>(*RectObj) : *LineObj;
    switch (Key) {
    // y grows downward, so key 1 adds to it: left and down.
    case platform::VK_NUMPAD0 + 1: target.MoveBy(-5, +5); break;
    case platform::VK_NUMPAD0 + 2: target.MoveBy(0, +5); break;
    case platform::VK_NUMPAD0 + 3: target.MoveBy(+5, +5); break;
    case platform::VK_NUMPAD0 + 4: target.MoveBy(-5, 0); break;
    case platform::VK_NUMPAD0 + 6: target.MoveBy(+5, 0); break;
    case platform::VK_NUMPAD0 + 7: target.MoveBy(-5, -5); break;
    case platform::VK_NUMPAD0 + 8: target.MoveBy(0, -5); break;
    case platform::VK_NUMPAD0 + 9: target.MoveBy(+5, -5); break;
    default: break;
    }
    // MoveBy may have erased pixels of the other figure, so both are redrawn after any key; the
    // line comes last and wins where they cross.
    RectObj->Show();
    LineObj->Show();
    update();
}

void TForm1::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawImage(event->rect(), image_, event->rect());
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    // Grow the image with the window, never shrink it, so nothing drawn is lost.
    const QSize need = event->size().expandedTo(image_.size());
    // An 800 by 400 window against a 696 by 481 image needs 800 by 481.
    if (need != image_.size()) {
        QImage larger = BackgroundImage(need, platform::DrawingPalette(palette()));
        QPainter(&larger).drawImage(0, 0, image_);
        // Assigned into the same object, which the canvas goes on drawing into.
        image_ = larger;
    }
    platform::TForm::resizeEvent(event);
}

void TForm1::changeEvent(QEvent* event)
{
    // Hide erases in clBtnFace, a palette colour, so the canvas must have the new palette.
    if (event->type() == QEvent::PaletteChange) canvas_.SetPalette(platform::DrawingPalette(palette()));
    platform::TForm::changeEvent(event);
}

} // namespace shapemove
