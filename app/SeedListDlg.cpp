/*
 * Lets the user type seeds or load them from a file, and keeps a parsed list, a count line and the
 * OK button in step with the text box. Typing starts a short timer that leads to Recount, which
 * picks or parses the list and passes it to ShowList for display. A file is read on a worker
 * thread and comes back through OnFileRead, which puts its seeds in the box and recounts. The
 * dialog closes with OK only after accept has recounted the text and found the list valid with no
 * load going on.
 */
#include "app/SeedListDlg.h"

#include "engine/RunProgress.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <utility>

namespace {
// Long enough that typing does not recount at every key, short enough to feel live.
constexpr int kRecountDelayMs = 250;
}

CSeedListDlg::CSeedListDlg(Planner planner, QWidget* parent) : QDialog(parent), m_planner(std::move(planner))
{
    setWindowTitle(QStringLiteral("Analyze List"));
    auto* intro = new QLabel(QStringLiteral("Seeds, one a line (lines starting with \"#\" are skipped), or a text or "
                                            "CSV file of them:"),
                             this);
    intro->setWordWrap(true);
    m_seedsBox = new QPlainTextEdit(this);
    m_seedsBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_seedsBox->setMinimumSize(420, 260);
    auto* load = new QPushButton(QStringLiteral("&Load File..."), this);
    m_counts = new QLabel(this);
    m_counts->setTextFormat(Qt::PlainText);
    // Wrapped, so a long count grows the line and not the dialog.
    m_counts->setWordWrap(true);
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Analyze"));

    auto* row = new QHBoxLayout;
    row->addWidget(m_counts, 1);
    row->addWidget(load);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_seedsBox, 1);
    layout->addLayout(row);
    layout->addWidget(m_error);
    layout->addWidget(m_buttons);

    m_recount = new QTimer(this);
    m_recount->setSingleShot(true);
    m_recount->setInterval(kRecountDelayMs);
    connect(m_recount, &QTimer::timeout, this, &CSeedListDlg::Recount);
    // Each change restarts the single-shot timer, so the recount comes 250 ms after the last one.
    // m_touched lets ShowList show an error from then on; an untouched box only keeps OK disabled.
    connect(m_seedsBox, &QPlainTextEdit::textChanged, this, [this] {
        m_touched = true;
        m_recount->start();
    });
    connect(load, &QPushButton::clicked, this, &CSeedListDlg::ChooseFile);
    // Connected before LoadFile sets a future, so a quick read cannot finish unheard.
    connect(&m_load, &QFutureWatcher<SSeedList>::finished, this, &CSeedListDlg::OnFileRead);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CSeedListDlg::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CSeedListDlg::reject);
    Recount();
}

QPushButton* CSeedListDlg::OkButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

// Builds for example "1,200 seeds, 1 duplicate dropped, 3,600 lookups planned, " and then the time
// text. The lookups and time are left out for an invalid list, whose plan is only a default one.
QString CSeedListDlg::CountsText(const SSeedList& list, const SSeedListPlan& plan)
{
    const QLocale locale(QLocale::English);
    QString text = list.seeds.size() == 1 ? QStringLiteral("1 seed")
                                          : QStringLiteral("%1 seeds").arg(locale.toString(list.seeds.size()));
    text += list.duplicatesDropped == 1
        ? QStringLiteral(", 1 duplicate dropped")
        : QStringLiteral(", %1 duplicates dropped").arg(locale.toString(list.duplicatesDropped));
    if (!list.IsValid())
        return text;
    return text
        + QStringLiteral(", %1 lookups planned, %2").arg(locale.toString(plan.lookups), TimeLeftText(plan.estimatedMs));
}

void CSeedListDlg::Recount()
{
    m_recount->stop();
    const QString text = m_seedsBox->toPlainText();
    // Text that still equals what the file put in the box reuses the file's own result: parsing
    // the joined seeds again would lose its count of dropped duplicates. After any edit the box is
    // parsed afresh.
    m_list = !m_loadedText.isNull() && text == m_loadedText ? m_loaded : ParseSeedList(text.toUtf8(), false);
    ShowList();
}

void CSeedListDlg::ShowList()
{
    // The planner runs only for a valid list, and may be empty.
    const SSeedListPlan plan = m_list.IsValid() && m_planner ? m_planner(m_list.seeds) : SSeedListPlan{};
    m_counts->setText(CountsText(m_list, plan));
    m_error->setText(m_list.error);
    m_error->setVisible(!m_list.IsValid() && m_touched);
    OkButton()->setEnabled(m_list.IsValid() && !IsLoading());
}

void CSeedListDlg::ChooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Load Seeds"), QString(),
                                                      QStringLiteral("Seed Lists (*.txt *.csv);;All Files (*)"));
    if (!path.isEmpty())
        LoadFile(path);
}

void CSeedListDlg::LoadFile(const QString& path)
{
    if (IsLoading())
        return;
    m_touched = true;
    // A file may be large; the dialog stays responsive while it is read.
    OkButton()->setEnabled(false);
    m_counts->setText(QStringLiteral("Reading %1...").arg(QFileInfo(path).fileName()));
    // The lambda holds its own copy of path and touches no member, so the worker shares nothing
    // with the dialog.
    m_load.setFuture(QtConcurrent::run([path] { return ReadSeedList(path); }));
}

void CSeedListDlg::OnFileRead()
{
    SSeedList read = m_load.result();
    // Recount goes first because ShowList overwrites the error text and OK's state; the file's
    // error must be set after it. It stays until the next recount.
    if (!read.IsValid()) {
        // The box keeps what it held; the message names what was wrong with the file.
        Recount();
        m_error->setText(read.error);
        m_error->setVisible(true);
        OkButton()->setEnabled(false);
        emit LoadFinished();
        return;
    }
    m_loadedText = read.seeds.join(QLatin1Char('\n'));
    m_loaded = std::move(read);
    {
        // Without the blocker, textChanged would start the timer for a second recount of the same
        // text.
        const QSignalBlocker quiet(m_seedsBox);
        m_seedsBox->setPlainText(m_loadedText);
    }
    Recount();
    emit LoadFinished();
}

void CSeedListDlg::accept()
{
    m_touched = true;
    // An edit made less than 250 ms ago may not be counted yet, so m_list could be older than the
    // box.
    Recount();
    if (!m_list.IsValid() || IsLoading())
        return;
    QDialog::accept();
}
