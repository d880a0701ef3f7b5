/*
 * Creates the form, then gives control to Run, whose result becomes the exit code.
 */
#include "odesolve/window/form1.h"

#include "platform/application.h"

int main(int argc, char** argv)
{
    platform::Application Application(argc, argv);
    Form1 = Application.CreateForm<TForm1>();
    return Application.Run();
}
