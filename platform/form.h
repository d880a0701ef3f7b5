#pragma once
// Base of the programs' main windows: placement by outer frame, the dialog
// font, controls placed at fixed client coordinates, click handlers that run
// under the default error handler, the first-activation event and key preview.
// Return and Enter press the focused push button, as Space does; every edit
// box of the window keeps to one line.

#include "platform/errorbox.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <cstdint>

class QKeyEvent;

namespace platform {

class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // Left and top of the frame on the screen, width and height of the frame;
    // where the window system reports no frame the client area takes the size.
    // The window can then be enlarged, never made smaller than that size.
    void SetBounds(int left, int top, int width, int height);

    // With key preview on, FormKeyDown sees each key before the focused
    // control, which then receives it unchanged.
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool on) { keyPreview_ = on; }

protected:
    // The platform's virtual-key code of the key and the modifiers held.
    // A copy: the key goes on to the focused control whatever the handler does.
    virtual void FormKeyDown(std::uint16_t key, Qt::KeyboardModifiers shift);
    // The window's first activation after start.
    virtual void FormActivate();

    // Controls at client coordinates, under their names. Labels size
    // themselves to their text from their left and top.
    template <class W>
    W* Place(W* control, const char* name, int left, int top, int width, int height)
    {
        control->setParent(this);
        control->setObjectName(QString::fromLatin1(name));
        control->setGeometry(left, top, width, height);
        return control;
    }
    QLabel* PlaceLabel(const QString& objectName, const QString& caption, int left, int top);

    template <class T>
    void OnClick(QAbstractButton* button, void (T::*handler)())
    {
        T* self = static_cast<T*>(this);
        connect(button, &QAbstractButton::clicked, this,
                [self, handler] { Guarded([self, handler] { (self->*handler)(); }); });
    }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitFrame();
    bool moveFocusAmongButtons(int qtKey);
    bool pressFocusedButton(const QKeyEvent& key);
    void keepBoxesOneLine(QObject* watched, QEvent* event);

    QSize outerSize_;
    bool frameFitted_ = false;
    bool activated_ = false;
    bool keyPreview_ = false;
};

} // namespace platform
