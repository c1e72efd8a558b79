#include "ui/Main.h"
#include "referee/Match.h"

int main()
{
    try {
        if (!Application->Initialize())
            return 1;
        Application->CreateForm(Form1);
        ConnectReferee(Form1);
        Application->Run();
    } catch (...) {
        Application->HandleException(Form1);
    }
    return 0;
}
