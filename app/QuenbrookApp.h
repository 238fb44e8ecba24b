#pragma once
#include <memory>

class CQuenbrookDlg;

// The application: starts the platform pieces, runs the main window until it ends.
class CQuenbrookApp {
public:
    CQuenbrookApp();
    ~CQuenbrookApp();

    // Runs the program with the application object made by the caller; the exit code.
    int InitInstance();

private:
    std::unique_ptr<CQuenbrookDlg> m_dialog;
};
