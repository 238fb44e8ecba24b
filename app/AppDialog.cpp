/*
 * Runs the life of the main window: building it from a template, routing its commands, hiding it
 * in the tray and ending it. Setup has two stages: the constructor makes and connects the
 * controls, and Initialize, at the latest on first show, runs the virtual steps that derived
 * classes extend. Buttons and tray entries go to OnCommand. Close requests meet in OnCancel, which
 * asks CanCloseNow before done saves the placement and ends the dialog.
 */
#include "app/AppDialog.h"

#include "app/AboutDlg.h"
#include "app/CommandIds.h"
#include "app/WindowPlacement.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"
#include "http/LookupScheduler.h"
#include "text/VendorTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cmath>

namespace {
const QString kAboutMenuText = QStringLiteral("&About...");
}

CAppDialog::CAppDialog(const SDialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), m_scheduler(std::make_unique<CLookupScheduler>(this))
{
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(false);
    for (QWidget* control : CreateDialogControls(this, dialogTemplate))
        m_templateControls.append(control);
    // The size after the template's controls are made is the smallest allowed, so anchored
    // controls do not shrink below their template sizes.
    setMinimumSize(size());

    m_appIcon = QIcon(PicturePath(kMainFrameIcon));
    m_statusFont = MakeFont(QStringLiteral("Arial"), 14, 700);

    // The start count: the first start of the program stores 1.
    WriteSetting(Settings::kRunCount, ReadSetting(Settings::kRunCount) + 1);

    // A button reports the number it has when it is clicked, so renumbered buttons reach their new command.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            const int id = ControlId(button);
            // -1 marks a button without a number, which sends no command.
            if (id != -1)
                OnCommand(id);
        });
}

CAppDialog::~CAppDialog()
{
    // The scheduler stops taking reports before anything of the window goes, then waits for its jobs.
    m_scheduler.reset();
    if (m_trayIcon)
        m_trayIcon->hide();
}

bool CAppDialog::StartLookup(const QString& address, const QString& part1, const QString& part2, int maxBytes,
                             const QString& acceptType)
{
    return m_scheduler->StartLookup(address, part1, part2, maxBytes, acceptType);
}

int CAppDialog::ScheduleNextLookup(QStringList& pending, const QString& acceptType)
{
    return m_scheduler->ScheduleNextLookup(pending, acceptType);
}

int CAppDialog::LookupsInProgress() const
{
    return m_scheduler->LookupsInProgress();
}

// Kept out of the constructor because virtual calls there would not reach a derived class. Later
// calls return true whatever the first one returned.
bool CAppDialog::Initialize()
{
    if (m_initialized)
        return true;
    // Set before the work starts, so a show event raised during setup does not run it a second
    // time.
    m_initialized = true;
    return OnInitDialog();
}

bool CAppDialog::OnInitDialog()
{
    // No window menu can be reached from here; "About..." lives in the window's context menu instead.
    if (!kAboutMenuText.isEmpty()) {
        auto* about = new QAction(kAboutMenuText, this);
        // Posted, so the menu has finished with the click before the about box blocks in its own
        // event loop.
        connect(about, &QAction::triggered, this, [this] { PostCommand(kAppAbout); });
        addAction(about);
        setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    setWindowIcon(m_appIcon);
    return InitDialogShell();
}

// The order matters. Buttons get their final numbers before SetupLayout, which looks controls up
// by number, and the base size and default anchors are in place before SetupLayout changes them.
// The saved placement comes last, so a resize it causes already moves the anchored controls.
bool CAppDialog::InitDialogShell()
{
    m_statusLine = new QLabel(this);
    m_statusLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_statusLine->setFont(m_statusFont);
    SetControlId(m_statusLine, kStatusLine);
    // A child created while its window is already being shown stays hidden until it is shown
    // itself.
    m_statusLine->show();
    PlaceStatusLine();

    if (QWidget* cancel = GetDlgItem(kCancel))
        cancel->hide();

    const QString title = ProductName();

    m_trayIcon = new QSystemTrayIcon(m_appIcon, this);
    m_trayIcon->setToolTip(title);
    m_trayMenu = new QMenu(this);
    m_trayMenu->setTitle(QStringLiteral("RClickTrayIcon"));
    QAction* restore = m_trayMenu->addAction(QStringLiteral("&Restore Window..."));
    m_trayMenu->addSeparator();
    QAction* exit = m_trayMenu->addAction(QStringLiteral("E&xit"));
    m_trayMenu->setDefaultAction(restore);
    connect(restore, &QAction::triggered, this, [this] { OnCommand(kTrayRestore); });
    connect(exit, &QAction::triggered, this, [this] { OnCommand(kAppExit); });
    m_trayIcon->setContextMenu(m_trayMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            OnCommand(kTrayRestore);
    });
    // Shown only while the window is in the tray.
    m_trayIcon->hide();

    RenumberStandardButtons();

    m_layout.SetBaseSize(size());
    // Every control stays where the template put it, but below the menu bar; SetupLayout
    // anchors those that grow or follow an edge.
    for (QWidget* control : std::as_const(m_templateControls))
        m_layout.SetAnchors(control, CAnchorLayout::TopLeft, CAnchorLayout::TopLeft);
    SetupLayout();
    setWindowTitle(title);

    // Without a usable stored placement the window keeps its present size and position.
    if (const auto placement = SWindowPlacement::FromBytes(ReadSetting(Settings::kWindowPlacement)))
        placement->ApplyTo(this);
    return true;
}

// Recognises the buttons by how their captions begin, with case counting: "&About..." matches
// "About". The number is set before SkinButton, because SkinButton finds the button by that new
// number. Clicks follow along, as the handler reads the number at click time.
void CAppDialog::RenumberStandardButtons()
{
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        // A caption's mnemonic marker is no part of its name.
        const QString caption = QString(button->text()).remove(QLatin1Char('&')).left(127);
        if (caption.startsWith(QLatin1String("About"))) {
            SetControlId(button, kAppAbout);
            SkinButton(kAppAbout, kAboutIcon, 16, 16);
        } else if (caption.startsWith(QLatin1String("Close"))) {
            SetControlId(button, kAppExit);
            SkinButton(kAppExit, kCloseIcon, 16, 16);
        } else if (caption.startsWith(QLatin1String("Tray"))) {
            SetControlId(button, kAppTray);
            SkinButton(kAppTray, kTrayIcon, 16, 16);
        }
    }
}

// Before InitDialogShell has made the status line the text is dropped, not kept for later.
void CAppDialog::SetStatusText(const QString& text)
{
    if (m_statusLine)
        m_statusLine->setText(text);
}

QString CAppDialog::StatusText() const
{
    return m_statusLine ? m_statusLine->text() : QString();
}

bool CAppDialog::OnLookupResult(const QString&, const QString&, const QString&, const QString&, bool)
{
    return false;
}

void CAppDialog::OnLookupStatus(const QString&, const QString&, const QString& text)
{
    SetStatusText(text);
}

bool CAppDialog::OnCommand(int id)
{
    switch (id) {
    case kAppAbout: ShowAbout(); return true;
    case kAppTray:
    case kTrayRestore: OnTrayCommand(); return true;
    case kAppExit:
        // The base CanCloseNow returns this flag, so it has to be set before close() leads to
        // OnCancel.
        m_exitRequested = true;
        close();
        return true;
    default: return false;
    }
}

// A toggle: both the "Tray" button and the tray's restore entry come here, and m_inTray decides
// the direction.
void CAppDialog::OnTrayCommand()
{
    if (m_inTray) {
        m_inTray = false;
        if (m_wasMaximized)
            showMaximized();
        else
            showNormal();
        raise();
        activateWindow();
        if (m_trayIcon)
            m_trayIcon->hide();
        return;
    }
    // Without a notification area a hidden window could never come back: minimise it instead.
    if (!TrayAvailable() || !m_trayIcon) {
        showMinimized();
        return;
    }
    m_inTray = true;
    // Read before hiding, so that restoring can choose between maximised and normal and
    // SavePlacement can store the choice.
    m_wasMaximized = isMaximized();
    m_trayIcon->show();
    hide();
}

bool CAppDialog::TrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void CAppDialog::ShowAbout()
{
    CAboutDlg about(this);
    about.exec();
}

// The call is tied to this window and is discarded if the window is destroyed before the event
// loop gets to it.
void CAppDialog::PostCommand(int id)
{
    QMetaObject::invokeMethod(
        this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

// Makes one attempt and leaves m_exitRequested alone. If CanCloseNow refuses again, another
// request is needed.
void CAppDialog::PostCloseRequest()
{
    // Asked again a little later rather than at once, so the wait for the last answers does not spin.
    QTimer::singleShot(50, this, [this] { OnCancel(); });
}

// A refusal changes nothing, and an exit already asked for stays noted, so a later
// PostCloseRequest can still succeed. OnBeforeClose runs here and not in done, so a direct call of
// done skips it.
void CAppDialog::OnCancel()
{
    if (!m_ended && CanCloseNow()) {
        OnBeforeClose();
        done(QDialog::Rejected);
    }
}

// Escape arrives here. With the base CanCloseNow it does nothing until an exit has been requested.
void CAppDialog::reject()
{
    OnCancel();
}

void CAppDialog::done(int result)
{
    if (m_ended)
        return;
    // Set first, so a further call during the shutdown returns at once and the placement is saved
    // only once.
    m_ended = true;
    // Has to come before QDialog::done, which hides the window.
    SavePlacement();
    if (m_trayIcon)
        m_trayIcon->hide();
    QDialog::done(result);
}

void CAppDialog::closeEvent(QCloseEvent* event)
{
    // A close request from the window's frame (or "Close", "E&xit") asks to end the program.
    m_exitRequested = true;
    // Ignored so that Qt does not close the window by itself; if closing is allowed, done hides
    // it.
    event->ignore();
    OnCancel();
}

void CAppDialog::SavePlacement()
{
    // A window that was never set up has not applied the stored placement and must not overwrite
    // it.
    if (!m_initialized)
        return;
    SWindowPlacement placement = SWindowPlacement::Of(this);
    // In the tray the window is hidden, so it is stored as minimised, with a flag if it should
    // come back maximised.
    if (m_inTray) {
        placement.showCmd = SWindowPlacement::kShowMinimized;
        if (m_wasMaximized)
            placement.flags |= SWindowPlacement::kRestoreToMaximized;
    }
    WriteSetting(Settings::kWindowPlacement, placement.ToBytes());
}

// Passing null removes the band. The minimum height changes by the difference between bands: a
// first bar 24 high adds 24, and replacing it with one of 20 takes 4 away.
void CAppDialog::SetMenuBar(QMenuBar* bar)
{
    const int before = m_layout.TopBand();
    m_menuBar = bar;
    m_layout.SetTopBand(bar ? bar->sizeHint().height() : 0);
    // The controls keep the room they had at the smallest size.
    setMinimumSize(minimumSize() + QSize(0, m_layout.TopBand() - before));
    if (bar)
        bar->setGeometry(0, 0, width(), m_layout.TopBand());
    // Needed even when the window size stays the same, since then no resize event would move the
    // controls below the new band.
    m_layout.Apply(size());
}

void CAppDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_menuBar)
        m_menuBar->setGeometry(0, 0, width(), m_layout.TopBand());
    m_layout.Apply(size());
    PlaceStatusLine();
}

void CAppDialog::showEvent(QShowEvent* event)
{
    // Comes first so the window is complete, and its placement applied, before the dialog handles
    // the show event.
    Initialize();
    QDialog::showEvent(event);
}

void CAppDialog::PlaceStatusLine()
{
    if (!m_statusLine)
        return;
    const int w = width(), h = height();
    // In a 600 x 400 window the line is at (12, 378) and 540 wide. Below a width of 60 it shrinks
    // to nothing instead of going negative.
    m_statusLine->setGeometry(12, h - 22, qMax(0, w - 60), 18);
    m_statusLine->update();
}

// Changes the status line at once if it exists. Buttons given their icons earlier keep the old
// font; later ones get the new one.
void CAppDialog::SetStatusFont(const QString& face, int height, int weight)
{
    m_statusFont = MakeFont(face, height, weight);
    if (m_statusLine)
        m_statusLine->setFont(m_statusFont);
}

namespace {
void GiveIcon(QAbstractButton* button, int iconId, int width, int height, const QFont& font)
{
    button->setIcon(QIcon(CAppDialog::PicturePath(iconId)));
    button->setIconSize(QSize(width, height));
    button->setFont(font);
}
}

// Returns false when no button has this number.
bool CAppDialog::SkinButton(int id, int iconId, int width, int height)
{
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (!button)
        return false;
    GiveIcon(button, iconId, width, height, m_statusFont);
    return true;
}

void CAppDialog::SkinButtons(const QList<QAbstractButton*>& buttons, const QList<int>& iconIds, int width, int height)
{
    // Button and icon pair up by position and the shorter list sets the end. A null button uses up
    // its icon, so the pairs after it still match.
    for (qsizetype i = 0; i < buttons.size() && i < iconIds.size(); ++i)
        if (buttons[i])
            GiveIcon(buttons[i], iconIds[i], width, height, m_statusFont);
}

void CAppDialog::SetResize(int id, QPointF topLeft, QPointF bottomRight)
{
    m_layout.SetAnchors(GetDlgItem(id), topLeft, bottomRight);
}

QString CAppDialog::PicturePath(int id)
{
    return QStringLiteral(":/icon/%1").arg(id);
}

// A height of 14 gives 12.25, so 12 pixels. A negative height is the glyph size itself: -16 gives
// 16. Zero gives 1, as a pixel size must be positive.
QFont CAppDialog::MakeFont(const QString& face, int height, int weight)
{
    QFont font(face);
    font.setStyleHint(QFont::SansSerif);
    // A positive height is the character cell; the glyphs take about seven eighths of it.
    const int pixels = height > 0 ? qMax(1, int(std::lround(height * 0.875))) : qMax(1, -height);
    font.setPixelSize(pixels);
    // Qt accepts weights from 1 to 1000, so others are pulled into that range.
    font.setWeight(QFont::Weight(qBound(1, weight, 1000)));
    return font;
}
