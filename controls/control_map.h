// The widgets of a window by the control id each carries (dynamic property "controlId"),
// so a window binds its members and answers lookups by id from one table.
#pragma once

#include <QWidget>
#include <map>

class CControlMap {
public:
    // Records every child of window that carries a control id.
    void collect(const QWidget* window);

    // The widget with this id, nullptr when the window has none.
    QWidget* find(int id) const {
        const auto it = by_id_.find(id);
        return it == by_id_.end() ? nullptr : it->second;
    }

    // Points member at the widget with this id when it is of member's type, else nullptr.
    template <typename T>
    void bind(T*& member, int id) const {
        member = qobject_cast<T*>(find(id));
    }

private:
    std::map<int, QWidget*> by_id_;
};
