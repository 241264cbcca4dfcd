#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QTableView;
class QTextEdit;
class QWidget;
class UnixCmdTableModel;

// The command finder: searches the manual's index for user and administrator commands, and
// for the chosen one shows where it lives (a search of the PATH folders, no shell involved)
// and its manual page as rich text. The window is made the first time it is asked for.
class UnixCmdWindowController : public QObject
{
    Q_OBJECT
public:
    // Debian's tools; every one runs with an argument list, never through a shell.
    static inline const QString AproposPath = QStringLiteral("/usr/bin/apropos");
    static inline const QString ManPath = QStringLiteral("/usr/bin/man");
    static inline const QString GroffPath = QStringLiteral("/usr/bin/groff");

    explicit UnixCmdWindowController(QObject* parent = nullptr);
    ~UnixCmdWindowController() override;

    void showWindow();
    QWidget* window();
    bool isWindowLoaded() const { return !m_window.isNull(); }

    void doFindUnixCommand();
    int numberOfRowsInTableView() const { return int(m_lastAproposResult.size()); }
    QString tableViewObjectValueForTableColumnRow(const QString& columnIdentifier, int row) const;
    void tableViewSelectionDidChange();

    // The lines of user (1) and administrator (8) commands, in their order.
    static QStringList sectionFilter(const QStringList& lines);
    QStringList lastAproposResult() const { return m_lastAproposResult; }
    void setLastAproposResult(const QStringList& lines);

    // Every executable file of that name in the folders of the PATH, in PATH order; a name
    // holding a slash, or an empty one, is no command name.
    static QStringList whereCommand(const QString& name);
    // The manual page file of a command in section 1 or 8, as man-db finds it; null if none.
    static QString manualPagePath(const QString& name);
    // The page's text, uncompressed when it ends in ".gz"; null when it cannot be read.
    static QByteArray readManualPage(const QString& path);
    // The page formatted as HTML by groff, or (without groff) the page text escaped in a
    // preformatted block, with a log line.
    static QString manualPageHtml(const QString& path);

    // The window's parts, for tests and its own wiring.
    QLineEdit* searchField() const { return m_unixCmdSearchField; }
    QTableView* tableView() const { return m_unixCmdTableView; }
    QLabel* whichField() const { return m_unixCmdWhichField; }
    QTextEdit* textView() const { return m_unixCmdTextView; }

private:
    void loadWindow();

    QPointer<QWidget> m_window;
    QLineEdit* m_unixCmdSearchField = nullptr;
    QTableView* m_unixCmdTableView = nullptr;
    QLabel* m_unixCmdWhichField = nullptr;
    QTextEdit* m_unixCmdTextView = nullptr;
    UnixCmdTableModel* m_model = nullptr;
    QStringList m_lastAproposResult;
};
