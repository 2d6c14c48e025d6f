#pragma once
// The application object: runs the main window and gives the process its exit code.

class CTessarinApp
{
public:
    // Runs the main window until it closes; always false, so no further event loop runs.
    bool InitInstance();
    // The exit code: 1 after a normal run, 2 when the start-up could not load the
    // configuration.
    int ExitInstance();

private:
    bool m_StartupFailed = false;
};

extern CTessarinApp g_App;
