#pragma once

#include <QAbstractItemModel>

// Calls `slot` on every change of `model`'s rows or their data (not on layout
// changes); screens that rebuild from the model coalesce the calls themselves.
template <typename Context, typename Slot>
void onRowChanges(const QAbstractItemModel* model, const Context* context, Slot slot)
{
    QObject::connect(model, &QAbstractItemModel::rowsInserted, context, slot);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, slot);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, context, slot);
    QObject::connect(model, &QAbstractItemModel::dataChanged, context, slot);
    QObject::connect(model, &QAbstractItemModel::modelReset, context, slot);
}
