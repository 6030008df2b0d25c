#pragma once

#include "TavikApp/Models/Store/Record.h"

class TaskModel;

// A named, coloured group of tasks.
class ProjectModel : public Record
{
public:
    struct F
    {
        enum : int { id, name, colorHex, sortOrder, createdAt, tasks };
    };
    static const RecordClass& description();
    ProjectModel() : Record(description()) {}

    static std::shared_ptr<ProjectModel> make(QString name, QString colorHex = QStringLiteral("#4A90E2"),
                                              qint64 sortOrder = 0);

    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QString, name, setName, F::name)
    TAVIK_FIELD(QString, colorHex, setColorHex, F::colorHex)
    TAVIK_FIELD(qint64, sortOrder, setSortOrder, F::sortOrder)
    TAVIK_FIELD(QDateTime, createdAt, setCreatedAt, F::createdAt)
    QList<std::shared_ptr<TaskModel>> tasks() const;
};
