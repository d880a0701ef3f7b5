#include "odesolve/window/form1.h"

#include "platform/application.h"

int main(int argc, char** argv)
{
    platform::Application Application(argc, argv);
    // The hidden tabs wait for the window's first frame.
    odesolve::Form1 = Application.CreateForm<odesolve::TForm1>(odesolve::TForm1::kShowProgressAfterMs,
                                                               odesolve::TabContents::Later);
    return Application.Run();
}
