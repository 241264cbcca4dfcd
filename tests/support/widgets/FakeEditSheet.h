#pragma once

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "document/editsheet/EditSheet.h"

// A stand-in for the edit sheet's controller, so a kind's panels can be filled and written
// back in tests without the sheet: it keeps the panels it is given and records what shows.
class FakeEditSheet : public EditSheet
{
public:
    explicit FakeEditSheet(MyDocument* document = nullptr, LogMessageSender* logger = nullptr)
        : m_document(document), m_logger(logger), m_window(std::make_unique<QWidget>())
    {
    }
    ~FakeEditSheet() override { qDeleteAll(m_panels); }

    MyDocument* creatorDoc() const override { return m_document; }
    LogMessageSender* logger() const override { return m_logger; }
    QWidget* sheetWindow() const override { return m_window.get(); }

    void addPanel(const QString& viewName, QWidget* view) override
    {
        view->setParent(nullptr);
        m_panels.insert(viewName, view);
    }
    QWidget* panel(const QString& viewName) const override { return m_panels.value(viewName); }
    void showPanel(const QString& viewName) override
    {
        shownName = m_panels.contains(viewName) ? viewName : QString();
        shownForeign = nullptr;
    }
    void showDefaultPanel() override
    {
        shownName.clear();
        shownForeign = nullptr;
    }
    void showForeignView(QWidget* view) override
    {
        shownName.clear();
        shownForeign = view;
    }
    void setOKEnabled(bool enabled) override { okEnabled = enabled; }
    void testAnimation(bool grow) override { animations << grow; }

    // The panel showing now, by view name (empty for the default panel or a foreign view).
    QString shownName;
    QPointer<QWidget> shownForeign;
    bool okEnabled = true;
    QList<bool> animations;

private:
    MyDocument* m_document;
    LogMessageSender* m_logger;
    std::unique_ptr<QWidget> m_window;
    QHash<QString, QWidget*> m_panels;
};
