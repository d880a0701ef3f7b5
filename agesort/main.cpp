#include "agesort/form1.h"

#include "platform/application.h"

int main(int argc, char** argv)
{
    platform::Application Application(argc, argv);
    agesort::Form1 = Application.CreateForm<agesort::TForm1>();
    return Application.Run();
}
