#pragma once
// The person list window's texts. Lines are separated by a single carriage
// return; the dialogs show each as a line break.

#include <QString>

namespace agesort {

namespace messages {

inline const QString kListHeader = QStringLiteral("Список:\r");
inline const QString kNoElements = QStringLiteral("В списке нет элементов.");
inline const QString kListEmpty = QStringLiteral("Список пустой!");
inline const QString kNodeWillBeRemoved = QStringLiteral("Узел будет удален из списка!");
inline const QString kListWillBeRemoved = QStringLiteral("Весь список будет удалён!");
inline const QString kListRemoved = QStringLiteral("Список удалён!");

inline QString NodeRemoved(const QString& age, const QString& pol)
{
    return QStringLiteral("Узел\rВозраст: ") + age + QStringLiteral("\rПол: ") + pol
           + QStringLiteral("\rудален из списка. ");
}

inline QString NodeNotFound(const QString& age, const QString& pol)
{
    return QStringLiteral("Узел\rВозраст: ") + age + QStringLiteral("\rПол: ") + pol
           + QStringLiteral("\rв списке не найден.");
}

} // namespace messages

} // namespace agesort
