#pragma once
#include <QPointer>
#include "app/AnchorLayout.h"
#include "app/DialogTemplate.h"
#include "http/LookupInterfaces.h"

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QList>

#include <memory>

class CLookupScheduler;

class QAbstractButton;
class QLabel;
class QMenu;
class QMenuBar;
class QSystemTrayIcon;

// The base of the program's main window: window icon, "About..." entry, status line,
// tray icon, the standard buttons "About", "Tray" and "Close" with icons, saved window
// placement, the start count and the rule that decides when a close request ends the window.
// Controls are found by their template numbers; every button click arrives at OnCommand
// with the button's present number.
class CAppDialog : public QDialog, public ILookupHooks {
    Q_OBJECT
public:
    explicit CAppDialog(const SDialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    ~CAppDialog() override;

    // Runs OnInitDialog once; showing the window does this too.
    bool Initialize();
    bool IsInitialized() const { return m_initialized; }

    virtual bool InitDialogShell();
    virtual void OnBeforeClose() { }
    virtual void SetStatusText(const QString& text);
    virtual void SetupLayout() { }
    virtual bool CanCloseNow() { return m_exitRequested; }
    // Handles command id; false when the id is not a command of this window.
    virtual bool OnCommand(int id);

    // ILookupHooks: the base ignores results and shows status texts in the status line.
    bool OnLookupResult(const QString& part1, const QString& part2, const QString& content, const QString& detail,
                        bool success) override;
    void OnLookupStatus(const QString& part1, const QString& part2, const QString& text) override;

    // The lookup machinery: lookups started at once or from a pending list, their reports
    // arriving at the two hooks above.
    CLookupScheduler& Scheduler() const { return *m_scheduler; }
    bool StartLookup(const QString& address, const QString& part1, const QString& part2, int maxBytes,
                     const QString& acceptType);
    int ScheduleNextLookup(QStringList& pending, const QString& acceptType);
    int LookupsInProgress() const;

    // Queues command id to this window, as a posted command message.
    void PostCommand(int id);
    // Queues a close request that passes the close check again without asking for an exit.
    void PostCloseRequest();
    // Every cancel request (Escape, close box, "Close", "E&xit") ends here.
    void OnCancel();

    QWidget* GetDlgItem(int id) const { return FindControl(this, id); }
    QLabel* StatusLine() const { return m_statusLine; }
    QString StatusText() const;
    QSystemTrayIcon* TrayIcon() const { return m_trayIcon; }
    QMenu* TrayMenu() const { return m_trayMenu; }
    bool InTray() const { return m_inTray; }
    bool ExitRequested() const { return m_exitRequested; }
    bool HasEnded() const { return m_ended; }
    const QFont& StatusFont() const { return m_statusFont; }

    void SetStatusFont(const QString& face, int height, int weight);
    // Gives the control id an icon (resource picture iconId, width x height pixels) and the status font.
    bool SkinButton(int id, int iconId, int width, int height);
    void SkinButtons(const QList<QAbstractButton*>& buttons, const QList<int>& iconIds, int width, int height);
    // Anchors control id for window resizing (see CAnchorLayout); used from SetupLayout.
    void SetResize(int id, QPointF topLeft, QPointF bottomRight);
    // Puts bar along the top of the window; the anchored controls keep below it.
    void SetMenuBar(QMenuBar* bar);
    QMenuBar* MenuBar() const { return m_menuBar; }
    // Places the status line for the present client size (x 12, 22 above the bottom, W - 60 wide, 18 high).
    void PlaceStatusLine();

    // The resource path of picture number id.
    static QString PicturePath(int id);
    // A font described as the platform's logical font: face, cell height in pixels, weight 100-900.
    static QFont MakeFont(const QString& face, int height, int weight);

protected:
    virtual bool OnInitDialog();
    // Whether a notification area exists that can bring a hidden window back.
    virtual bool TrayAvailable() const;
    // Opens the about box modally.
    virtual void ShowAbout();
    virtual void OnTrayCommand();

    void reject() override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    bool m_exitRequested = false;

private:
    void RenumberStandardButtons();
    void SavePlacement();

    QLabel* m_statusLine = nullptr;
    QIcon m_appIcon;
    QFont m_statusFont;
    bool m_inTray = false;
    bool m_initialized = false;
    bool m_ended = false;
    bool m_wasMaximized = false;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
    CAnchorLayout m_layout;
    // The template's controls, which all keep their places below a menu bar.
    QList<QPointer<QWidget>> m_templateControls;
    QMenuBar* m_menuBar = nullptr;
    std::unique_ptr<CLookupScheduler> m_scheduler;
};
