#pragma once
// Tests reach the widgets of a screen by their object names, the same names
// the style sheets and the screenshots use, never through accessors the
// screens would keep only for tests.

#include <gtest/gtest.h>

#include <QLabel>
#include <QObject>
#include <QString>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace test {

// The widget of type T named `name` somewhere under `root`. A missing one
// fails the test with both names and stops it, instead of the crash the null
// pointer would cause a line later.
template <typename T>
T* child(const QObject& root, const QString& name) {
    if (auto* found = root.findChild<T*>(name)) return found;
    const std::string what = "no " + std::string(T::staticMetaObject.className()) + " named \"" +
                             name.toStdString() + "\" under " + root.metaObject()->className() +
                             " \"" + root.objectName().toStdString() + "\"";
    ADD_FAILURE() << what;
    throw std::logic_error(what);
}

template <typename T>
T* child(const QObject& root, const char* name) {
    return child<T>(root, QString::fromLatin1(name));
}

// The widget of type T at the end of `path`: each name is looked for under
// the widget the name before it found, as in {"line:i:a1", "less"} for the
// "less" button of one ticket line among many.
template <typename T>
T* child(const QObject& root, std::initializer_list<const char*> path) {
    const QObject* under = &root;
    const char* const* last = path.end() - 1;
    for (const char* const* name = path.begin(); name != last; ++name)
        under = child<QObject>(*under, *name);
    return child<T>(*under, *last);
}

// The text of the label `name` under `root`, empty while it is hidden there
// or when the screen has no such label at the moment.
inline QString shownText(const QWidget& root, const QString& name) {
    auto* label = root.findChild<QLabel*>(name);
    return label && label->isVisibleTo(&root) ? label->text() : QString();
}

inline QString shownText(const QWidget& root, const char* name) {
    return shownText(root, QString::fromLatin1(name));
}

}  // namespace test
