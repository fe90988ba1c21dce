#include "PlyraMain/dialogs/AngleBlendModeModels.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/channels/ProjectionModel.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "Common/CriticalSectionLock.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr int kAngleColumns = 7;
constexpr double kLimit = 360.0;

struct Column {
    const char* header;
    const char* title;
    const char* description;
};

const Column kPositionColumns[3] = {
    {"X", "X", "The X position of the projector."},
    {"Y", "Y", "The Y position of the projector."},
    {"Z", "Z", "The Z position of the projector."},
};

const Column kAngleColumnTexts[kAngleColumns] = {
    {"Yaw", "Yaw",
     "The angle of rotation <i>about the Z-axis</i>, describing the left-right direction of the channel's "
     "heading.<p>Forward headings have yaw = 0, headings to the right are positive, and headings to the left are "
     "negative."},
    {"Pitch", "Pitch",
     "The angle of rotation <i>up towards the Z-axis</i>, describing the up-down direction of the channel's "
     "heading.<p>Horizontal headings are at pitch = 0, headings up towards the Z-axis are positive, and downward "
     "headings have negative pitch."},
    {"Roll", "Roll",
     "The angle of rotation of the channel <i>about the heading direction</i> (specified with yaw, and pitch).<p>A "
     "channel with no rotation about the heading has roll = 0, channels with clockwise rotations have positive roll, "
     "and counter-clockwise rotations are negtative."},
    {"Left FOV", "Left Field of View",
     "The angle at the eyepoint from the channel heading to the channel's left edge.<p>Angles toward the left are "
     "negative."},
    {"Right FOV", "Right Field of View",
     "The angle at the eyepoint from the channel heading to the channel's right edge.<p>Angles toward the right are "
     "positive."},
    {"Top FOV", "Top Field of View",
     "The angle at the eyepoint from the channel heading to the channel's top edge.<p>Upward angles are positive."},
    {"Bottom FOV", "Bottom Field of View",
     "The angle at the eyepoint from the channel heading to the channel's bottom edge.<p>Downward angles are "
     "negative."},
};

}  // namespace

AngleBlendModeModel::AngleBlendModeModel(QObject* parent, PlyraControl::Configuration* configuration, bool withPosition)
    : BlendSetTableModel(parent, configuration), m_withPosition(withPosition),
      m_columns(static_cast<size_t>(kAngleColumns + (withPosition ? 3 : 0))) {}

AngleBlendModeModel::~AngleBlendModeModel() = default;

int AngleBlendModeModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant AngleBlendModeModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    const int column = index.column();
    if (!setAt(row) || row >= storedRows() || column < 0 || column >= columnCount())
        return QVariant();
    const double shown = m_columns[static_cast<size_t>(column)][static_cast<size_t>(row)];
    if (role == Qt::EditRole)
        return shown;
    if (role == Qt::DisplayRole) {
        QString text = QString::number(shown, 'g', 4);
        if (column >= firstAngleColumn())
            text += QChar(0x00B0);
        return text;
    }
    return editorRole(role, -kLimit, kLimit);
}

bool AngleBlendModeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole)
        return false;
    bool ok = false;
    double number = value.toDouble(&ok);
    const int row = index.row();
    const int column = index.column();
    if (!ok || std::isnan(number) || column < 0 || column >= columnCount() || row < 0 || row >= storedRows())
        return false;
    if (clamps(column))
        number = std::clamp(number, -kLimit, kLimit);
    m_columns[static_cast<size_t>(column)][static_cast<size_t>(row)] = number;
    Q_EMIT dataChanged(index, index);
    return true;
}

double AngleBlendModeModel::value(int row, int column) const {
    if (column < 0 || column >= columnCount() || row < 0 || row >= storedRows())
        return 0.0;
    return m_columns[static_cast<size_t>(column)][static_cast<size_t>(row)];
}

QVariant AngleBlendModeModel::horizontalHeader(int section, int role) const {
    if (section < 0 || section >= columnCount())
        return QVariant();
    const Column& column =
        section < firstAngleColumn() ? kPositionColumns[section] : kAngleColumnTexts[section - firstAngleColumn()];
    const char* context = "AngleBlendModeModel";
    if (role == Qt::DisplayRole)
        return QCoreApplication::translate(context, column.header);
    if (role == Qt::ToolTipRole)
        return columnToolTip(QCoreApplication::translate(context, column.title),
                             QCoreApplication::translate(context, column.description));
    return QVariant();
}

void AngleBlendModeModel::clearValues() {
    for (auto& column : m_columns)
        column.clear();
}

void AngleBlendModeModel::appendRow(const Viewport& viewport) {
    size_t column = 0;
    if (m_withPosition) {
        const Point<double, 3> position = viewport.getPosition();
        m_columns[column++].push_back(position.x);
        m_columns[column++].push_back(position.y);
        m_columns[column++].push_back(position.z);
    }
    const Point<double, 3> orientation = viewport.getOrientation();
    const double angles[kAngleColumns] = {orientation.x,          orientation.y,          orientation.z,
                                          viewport.getLeftFov(),  viewport.getRightFov(), viewport.getTopFov(),
                                          viewport.getBottomFov()};
    for (double angle : angles)
        m_columns[column++].push_back(angle * kDegreesPerRadian);
}

Viewport AngleBlendModeModel::rowViewport(int row, int width, int height) const {
    const size_t r = static_cast<size_t>(row);
    const size_t a = static_cast<size_t>(firstAngleColumn());
    const auto angle = [&](size_t offset) { return m_columns[a + offset][r] * kRadiansPerDegree; };
    const Point<double, 3> position =
        m_withPosition ? Point<double, 3>{m_columns[0][r], m_columns[1][r], m_columns[2][r]} : Point<double, 3>{};
    return Viewport(position, Point<double, 3>{angle(0), angle(1), angle(2)}, angle(3), angle(4), angle(5), angle(6),
                    width, height);
}

int AngleBlendModeModel::storedRows() const {
    return static_cast<int>(m_columns[static_cast<size_t>(firstAngleColumn())].size());
}

SphericalBlendModeModel::SphericalBlendModeModel(QObject* parent, PlyraControl::Configuration* configuration)
    : AngleBlendModeModel(parent, configuration, false) {
    if (!configuration)
        return;
    for (const auto& entry : configuration->getSets())
        appendRow(entry.second->getBlend()->getSphericalBlendExtents());
}

SphericalBlendModeModel::~SphericalBlendModeModel() = default;

int SphericalBlendModeModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : setCount();
}

Qt::ItemFlags SphericalBlendModeModel::flags(const QModelIndex&) const {
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void SphericalBlendModeModel::pushData() {
    forEachSetRow(storedRows(), [this](int row, PlyraControl::Set& set) {
        Blend& blend = *set.getBlend();
        const std::lock_guard<CriticalSectionLock> held(blendLockOf(set));
        const Frustum& previous = blend.getSphericalBlendExtents();
        blend.setSphericalBlendExtents(Frustum(rowViewport(row, previous.getWidth(), previous.getHeight())));
    });
}

bool SphericalBlendModeModel::clamps(int) const {
    return true;
}

ProjectorCentricBlendModeModel::ProjectorCentricBlendModeModel(QObject* parent,
                                                               PlyraControl::Configuration* configuration)
    : AngleBlendModeModel(parent, configuration, true) {
    loadData();
}

ProjectorCentricBlendModeModel::~ProjectorCentricBlendModeModel() = default;

void ProjectorCentricBlendModeModel::loadData() {
    beginResetModel();
    clearValues();
    if (m_configuration) {
        for (const auto& entry : m_configuration->getSets()) {
            const std::shared_ptr<ProjectionModel> pose = entry.second->getBlend()->getPoseBlendProjectionModel();
            appendRow(pose ? pose->getViewport() : Viewport());
        }
    }
    endResetModel();
}

int ProjectorCentricBlendModeModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : storedRows();
}

Qt::ItemFlags ProjectorCentricBlendModeModel::flags(const QModelIndex&) const {
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void ProjectorCentricBlendModeModel::pushData() {
    forEachSetRow(storedRows(), [this](int row, PlyraControl::Set& set) {
        Blend& blend = *set.getBlend();
        const std::shared_ptr<ProjectionModel> previous = blend.getPoseBlendProjectionModel();
        const Viewport old = previous ? previous->getViewport() : Viewport();
        std::shared_ptr<ProjectionModel> model =
            Blend::createProjectionModel(rowViewport(row, old.getWidth(), old.getHeight()), L"", L"");
        const std::lock_guard<CriticalSectionLock> held(blendLockOf(set));
        blend.setPoseBlendProjectionModel(std::move(model));
    });
}

bool ProjectorCentricBlendModeModel::clamps(int column) const {
    return column <= 6;
}
