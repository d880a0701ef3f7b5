/*
 * Creates the application, then its window, and runs the event loop.
 */
#include "shapemove/form1.h"

#include "platform/application.h"

int main(int argc, char** argv)
{
    platform::Application Application(argc, argv);
    shapemove::Form1 = Application.CreateForm<shapemove::TForm1>();
    return Application.Run();
}
