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
    } catch (const Exception& error) {
        Application->ShowException(error);
    } catch (...) {
        Application->ShowException(Exception(""));
    }
    return 0;
}
