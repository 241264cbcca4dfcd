#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QButtonGroup;

inline const QString WKLSelectedToolDidChangeNotification =
    QStringLiteral("WKLSelectedToolDidChange");

// The row of tool buttons, one column per box kind (0 source, 1 processor, 2 results,
// 3 export, 4 report). The documents read the chosen kind from selectedColumn.
class ToolButtonMatrix : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int selectedColumn READ selectedColumn)
public:
    static constexpr int ColumnCount = 5;

    explicit ToolButtonMatrix(QWidget* parent = nullptr);
    int selectedColumn() const;
    // The button of a column, as the user clicks it.
    QWidget* buttonAt(int column) const;

Q_SIGNALS:
    void clicked(ToolButtonMatrix* matrix);

private:
    QButtonGroup* m_group;
};

// The floating tool palette, one for the application. It only announces the chosen kind;
// the document whose window is key adds the box. It never becomes key itself and never
// takes the keyboard from the document window, and it hides while the application is not
// active.
class ToolPanelController : public QObject
{
    Q_OBJECT
public:
    static ToolPanelController& sharedToolPanelController();

    ToolPanelController();
    ~ToolPanelController() override;

    // The panel, made on first use with its frame restored under "ToolPanel".
    QWidget* window();
    void showWindow();
    ToolButtonMatrix* toolButtons();
    bool acceptsFirstResponder() const;
    void selectToolAction(ToolButtonMatrix* sender);
    static QString frameDefaultsKey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowDidLoad();
    void rememberFrame() const;

    QPointer<QWidget> m_window;
    ToolButtonMatrix* m_toolButtons = nullptr;
    bool m_hiddenWhileInactive = false;
};
