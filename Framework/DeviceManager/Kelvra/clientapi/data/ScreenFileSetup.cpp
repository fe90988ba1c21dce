/*
 * Holds the screen-file settings in maps keyed by XML element name, with one map each for points,
 * offsets and the lens factor. The constructor fills the table from EKey to name and then enters a
 * default for every setting, and those entries also decide which elements the reader accepts.
 * Reading therefore changes existing entries and never adds new names. The getters go from key to
 * name to value, while toXml walks the value maps directly, so both depend on the constructor
 * having run.
 */
#include "DeviceManager/Kelvra/clientapi/data/ScreenFileSetup.h"

#include "DeviceManager/Kelvra/clientapi/data/XmlReading.h"

namespace LibClientApi {

namespace {

constexpr quint16 kMaxX = 4095;
constexpr quint16 kMaxY = 2159;

// Makes neighbouring widths comparable: 4095 becomes 4096, while 4096 stays as it is.
quint16 raisedToEven(quint16 value) {
    return value % 2 ? quint16(value + 1) : value;
}

}  // namespace

class CScreenFileSetup::CXmlReaderKit : public CXmlTextHandler {
public:
    explicit CXmlReaderKit(CScreenFileSetup* target) : target(target) {}

protected:
    bool onStart(const QString& name) override {
        // Only names already in the point table open a point. Under an unknown element m_point
        // stays empty, so its x and y children match nothing in onEnd and are passed over.
        if (target->m_points.contains(name))
            m_point = name;
        return true;
    }
    bool onEnd(const QString& name) override {
        // Inside a point only x, y and the point's own end tag matter. The early return keeps an
        // offset or lens element nested there from being stored.
        if (!m_point.isEmpty()) {
            // toInt gives 0 for text that is no number, so an empty x element stores 0.
            const int v = text.toInt();
            if (name == QLatin1String("x") || name == QLatin1String("y")) {
                // A negative number does not fit the unsigned coordinate, so it is reported as a
                // failure. Values from elements that ended earlier are already in the target and
                // are not taken back here.
                if (v < 0)
                    return false;
                Point& p = target->m_points[m_point];
                (name == QLatin1String("x") ? p.first : p.second) = quint16(v);
            } else if (name == m_point) {
                m_point.clear();
            }
            return true;
        }
        if (target->m_offsets.contains(name))
            target->m_offsets[name] = qint16(text.toInt());
        else if (target->m_lensFactors.contains(name))
            target->m_lensFactors[name] = text.toFloat();
        return true;
    }

private:
    CScreenFileSetup* target;
    QString m_point;  // the point element being read; empty outside one
};

CScreenFileSetup::CScreenFileSetup() {
    // The enum value is the index into this table, so its order must match EKey:
    // CroppingLeftMiddle is 5 and picks the sixth name. A new key needs its name at the same
    // position, and the loop below must still end at the last key.
    static const char* const kNames[] = {
        "PresentationTopLeft",  "PresentationBottomRight", "CroppingTopLeft",     "CroppingTopMiddle",
        "CroppingTopRight",     "CroppingLeftMiddle",      "CroppingRightMiddle", "CroppingBottomLeft",
        "CroppingBottomMiddle", "CroppingBottomRight",     "LetterBox",           "LensFactor"};
    for (int key = PresentationTopLeft; key <= LensFactor; ++key)
        m_names.insert(key, QLatin1String(kNames[key]));
    // Looks the name up in m_names, so it may run only after the loop above; earlier, every point
    // would land under an empty name.
    const auto setPoint = [this](EKey key, quint16 x, quint16 y) { m_points.insert(m_names[key], Point(x, y)); };
    setPoint(PresentationTopLeft, 0, 0);
    setPoint(PresentationBottomRight, kMaxX, kMaxY);
    setPoint(CroppingTopLeft, 0, 0);
    setPoint(CroppingTopRight, kMaxX, 0);
    setPoint(CroppingBottomLeft, 0, kMaxY);
    setPoint(CroppingBottomRight, kMaxX, kMaxY);
    // The letter-box flag is kept among the offsets as a plain number. Entering 0 here is also
    // what lets the reader accept these five elements.
    for (EKey key : {CroppingTopMiddle, CroppingLeftMiddle, CroppingRightMiddle, CroppingBottomMiddle, LetterBox})
        m_offsets.insert(m_names[key], 0);
    m_lensFactors.insert(m_names[LensFactor], 0.0f);
}

CScreenFileSetup::Point CScreenFileSetup::point(EKey key) const {
    // An unknown key, or one of another kind, gives (0, 0): LetterBox has a name, but that name is
    // not in the point map.
    const QString name = m_names.value(key);
    return name.isEmpty() ? Point(0, 0) : m_points.value(name, Point(0, 0));
}

qint16 CScreenFileSetup::offset(EKey key) const {
    const QString name = m_names.value(key);
    return name.isEmpty() ? qint16(0) : m_offsets.value(name, 0);
}

float CScreenFileSetup::getLensFactor() const {
    const QString name = m_names.value(LensFactor);
    return name.isEmpty() ? 0.0f : m_lensFactors.value(name, 0.0f);
}

bool CScreenFileSetup::fromXml(const QString& text) {
    CXmlReaderKit kit(this);
    return parseXml(text, kit);
}

QString CScreenFileSetup::toXml(bool autoFormatting, bool withDeclaration) const {
    CXmlDocWriter writer(autoFormatting, CXmlDocWriter::declaration(withDeclaration),
                         QStringLiteral("ScreenFileSetup"));
    // QMap iterates in key order, so the points come out alphabetically, from CroppingBottomLeft
    // to PresentationTopLeft, and not in enum order. The reader goes by name and does not depend
    // on the order.
    for (auto it = m_points.constBegin(); it != m_points.constEnd(); ++it) {
        if (it.key().isEmpty())
            continue;
        writer.begin(it.key());
        writer.textElement(QStringLiteral("x"), it->first);
        writer.textElement(QStringLiteral("y"), it->second);
        writer.end();
    }
    for (auto it = m_offsets.constBegin(); it != m_offsets.constEnd(); ++it)
        writer.textElement(it.key(), it.value());
    for (auto it = m_lensFactors.constBegin(); it != m_lensFactors.constEnd(); ++it)
        writer.textElement(it.key(), generalText(double(it.value())));
    return writer.finish();
}

int CScreenFileSetup::differsFrom(CScreenFileSetup other) const {
    const CScreenFileSetup& o = other;
    // Right edges of 4095 and 4096 count as equal, but 4094 and 4095 do not; the y values must
    // match exactly. A lens factor that is not a number differs even from itself.
    if (getPresentationBottomRightY() != o.getPresentationBottomRightY() ||
        raisedToEven(getPresentationBottomRightX()) != raisedToEven(o.getPresentationBottomRightX()) ||
        raisedToEven(getPresentationTopLeftX()) != raisedToEven(o.getPresentationTopLeftX()) ||
        getPresentationTopLeftY() != o.getPresentationTopLeftY() || !(getLensFactor() == o.getLensFactor()))
        return 1;
    // The cropping corners and edge offsets get no rounding, so a difference of 1 counts.
    if (getBottomEdgeOffset() != o.getBottomEdgeOffset() || getBottomLeftX() != o.getBottomLeftX() ||
        getBottomLeftY() != o.getBottomLeftY() || getBottomRightX() != o.getBottomRightX() ||
        getBottomRightY() != o.getBottomRightY() || getLeftEdgeOffset() != o.getLeftEdgeOffset() ||
        getRightEdgeOffset() != o.getRightEdgeOffset() || getTopEdgeOffset() != o.getTopEdgeOffset() ||
        getTopLeftX() != o.getTopLeftX() || getTopLeftY() != o.getTopLeftY() || getTopRightX() != o.getTopRightX() ||
        getTopRightY() != o.getTopRightY())
        return 1;
    // Compares the flag and not the raw number, so stored values of 0 and 2 count as equal.
    if (isLetterBox() != o.isLetterBox())
        return 1;
    return filePath() == o.filePath() ? 0 : 1;
}

}  // namespace LibClientApi
