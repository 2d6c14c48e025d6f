#include "app/TessarinApp.h"

#include "app/SplashDlg.h"
#include "app/TessarinDlg.h"

CTessarinApp g_App;

bool CTessarinApp::InitInstance()
{
    CTessarinDlg dialog;
    m_StartupFailed = dialog.DoModal() == 0;
    // The splash is a window: it must go while the application still runs.
    g_Splash.reset();
    return false;
}

int CTessarinApp::ExitInstance() { return m_StartupFailed ? 2 : 1; }
