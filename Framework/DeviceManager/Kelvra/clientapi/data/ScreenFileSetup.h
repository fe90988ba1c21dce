#pragma once

#include "DeviceManager/Kelvra/clientapi/data/XmlConfigBase.h"

#include <QMap>
#include <QMetaType>
#include <QPair>

namespace LibClientApi {

/// The projector's screen-file set-up: presentation rectangle, cropping corners and edge
/// offsets, letter-box flag and lens factor, each value under its element name. A value without
/// a lock (the rule of the base).
class CScreenFileSetup : public CXmlConfigBase {
public:
    /// Keys of the names table.
    enum EKey {
        PresentationTopLeft,
        PresentationBottomRight,
        CroppingTopLeft,
        CroppingTopMiddle,
        CroppingTopRight,
        CroppingLeftMiddle,
        CroppingRightMiddle,
        CroppingBottomLeft,
        CroppingBottomMiddle,
        CroppingBottomRight,
        LetterBox,
        LensFactor
    };
    using Point = QPair<quint16, quint16>;

    CScreenFileSetup();
    bool fromXml(const QString& text) override;
    QString toXml(bool autoFormatting, bool withDeclaration) const override;
    /// 0 when the other equals this one, 1 otherwise; presentation x values count equal when
    /// they round up to the same even number, and the file path counts too.
    virtual int differsFrom(CScreenFileSetup other) const;

    quint16 getPresentationTopLeftX() const { return pointX(PresentationTopLeft); }
    quint16 getPresentationTopLeftY() const { return pointY(PresentationTopLeft); }
    quint16 getPresentationBottomRightX() const { return pointX(PresentationBottomRight); }
    quint16 getPresentationBottomRightY() const { return pointY(PresentationBottomRight); }
    quint16 getTopLeftX() const { return pointX(CroppingTopLeft); }
    quint16 getTopLeftY() const { return pointY(CroppingTopLeft); }
    qint16 getTopEdgeOffset() const { return offset(CroppingTopMiddle); }
    quint16 getTopRightX() const { return pointX(CroppingTopRight); }
    quint16 getTopRightY() const { return pointY(CroppingTopRight); }
    qint16 getLeftEdgeOffset() const { return offset(CroppingLeftMiddle); }
    qint16 getRightEdgeOffset() const { return offset(CroppingRightMiddle); }
    quint16 getBottomLeftX() const { return pointX(CroppingBottomLeft); }
    quint16 getBottomLeftY() const { return pointY(CroppingBottomLeft); }
    qint16 getBottomEdgeOffset() const { return offset(CroppingBottomMiddle); }
    quint16 getBottomRightX() const { return pointX(CroppingBottomRight); }
    quint16 getBottomRightY() const { return pointY(CroppingBottomRight); }
    /// True only when the stored value is exactly 1.
    bool isLetterBox() const { return offset(LetterBox) == 1; }
    float getLensFactor() const;

    /// The raw letter-box value.
    qint16 letterBoxValue() const { return offset(LetterBox); }

private:
    class CXmlReaderKit;
    quint16 pointX(EKey key) const { return point(key).first; }
    quint16 pointY(EKey key) const { return point(key).second; }
    Point point(EKey key) const;
    qint16 offset(EKey key) const;

    QMap<int, QString> m_names;
    QMap<QString, Point> m_points;
    QMap<QString, qint16> m_offsets;
    QMap<QString, float> m_lensFactors;
};

}  // namespace LibClientApi

Q_DECLARE_METATYPE(LibClientApi::CScreenFileSetup)
