#pragma once

#include <QString>

#include <memory>

// Where a scriptable object sits: by name or by index under a key of its container. Kept as
// plain data; nothing here sends or resolves events.
struct ObjectSpecifier
{
    enum class Form { Name, Index };

    Form form = Form::Name;
    QString key;
    QString name; // Form::Name
    int index = -1; // Form::Index
    // The container's own specifier; nullptr for the top (or when the container has none).
    std::shared_ptr<const ObjectSpecifier> container;
};

// Anything that can name itself to scripting.
class ScriptableObject
{
public:
    virtual ~ScriptableObject() = default;
    // nullptr when the object cannot be addressed.
    virtual std::shared_ptr<const ObjectSpecifier> objectSpecifier() const = 0;
};
