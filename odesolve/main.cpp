#include "odesolve/window/form1.h"

#include "platform/application.h"

int main(int argc, char** argv)
{
    platform::Application Application(argc, argv);
    odesolve::Form1 = Application.CreateForm<odesolve::TForm1>();
    return Application.Run();
}
