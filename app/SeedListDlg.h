#pragma once
#include "data/SeedList.h"
#include "engine/SeedListRun.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QString>
#include <QStringList>

#include <functional>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// "Analyze List...": seeds pasted or loaded from a file (one a line, or the first
// column of a CSV file). While the list is edited it shows how many seeds it holds,
// how many duplicates were dropped, and the lookups and time the run would take,
// so nothing is asked before the user has seen what it costs. OK is offered only
// for a list that can be harvested; the reader's message says why not.
class CSeedListDlg : public QDialog {
    Q_OBJECT
public:
    // The lookups and time a list would take with the window's language, sources,
    // letters and modifiers at today's pace.
    using Planner = std::function<SSeedListPlan(const QStringList& seeds)>;

    explicit CSeedListDlg(Planner planner, QWidget* parent = nullptr);

    QPlainTextEdit* SeedsBox() const { return m_seedsBox; }
    QLabel* CountsLabel() const { return m_counts; }
    QLabel* ErrorLabel() const { return m_error; }
    QPushButton* OkButton() const;

    // Reads a seed list file in the background; its seeds replace the box's text
    // (or its message shows and the box stays). LoadFinished tells when it is in.
    void LoadFile(const QString& path);
    bool IsLoading() const { return m_load.isRunning(); }
    // Counts the list as it stands now (typing recounts after a short pause).
    void Recount();
    // The list as counted last.
    const SSeedList& List() const { return m_list; }
    QStringList Seeds() const { return m_list.seeds; }

    // A list that cannot be harvested keeps the dialog open.
    void accept() override;

    // "40 seeds, 3 duplicates dropped, 4,320 lookups planned, about 36 min"
    static QString CountsText(const SSeedList& list, const SSeedListPlan& plan);

signals:
    void LoadFinished();

private:
    void ChooseFile();
    void OnFileRead();
    void ShowList();

    Planner m_planner;
    QPlainTextEdit* m_seedsBox = nullptr;
    QLabel* m_counts = nullptr;
    QLabel* m_error = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QTimer* m_recount = nullptr;
    SSeedList m_list;
    // Why a list is refused shows once the user has typed, loaded a file or pressed Analyze:
    // an empty box at the start is no mistake.
    bool m_touched = false;
    // A loaded file's list stands for the box while the box holds what it put there,
    // so the duplicates the file had stay counted.
    SSeedList m_loaded;
    QString m_loadedText;
    QFutureWatcher<SSeedList> m_load;
};
