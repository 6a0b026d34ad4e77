/*
 * Holds two fixed tables keyed by the same finish codes, one for the chips and one for one-line
 * summaries, and looks up the short label with the code itself as fallback.
 */
#include "outils/finitions.h"

const QList<std::pair<QString, QString>> &choixFinitions()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. A list, because the order is shown.
    static const QList<std::pair<QString, QString>> choix{
        {QStringLiteral("oeillets"), QStringLiteral("Œillets")},
        {QStringLiteral("ourlet"), QStringLiteral("Ourlet / soudure")},
        {QStringLiteral("fourreaux"), QStringLiteral("Fourreaux")},
        {QStringLiteral("lamination"), QStringLiteral("Lamination")},
        {QStringLiteral("decoupe"), QStringLiteral("Découpe à la forme")},
        {QStringLiteral("echenillage"), QStringLiteral("Échenillage / transfert")},
        {QStringLiteral("contrecollage"), QStringLiteral("Contrecollage")},
        {QStringLiteral("assemblage"), QStringLiteral("Assemblage des lés")},
    };
    return choix;
}

const QHash<QString, QString> &libellesFinitions()
{
    // A code added to choixFinitions needs its entry here too, otherwise summaries show the raw
    // code. Labels may differ beyond case, as « echenillage » does.
    static const QHash<QString, QString> libelles{
        {QStringLiteral("oeillets"), QStringLiteral("œillets")},
        {QStringLiteral("ourlet"), QStringLiteral("ourlet / soudure")},
        {QStringLiteral("fourreaux"), QStringLiteral("fourreaux")},
        {QStringLiteral("lamination"), QStringLiteral("lamination")},
        {QStringLiteral("decoupe"), QStringLiteral("découpe à la forme")},
        {QStringLiteral("echenillage"), QStringLiteral("échenillage")},
        {QStringLiteral("contrecollage"), QStringLiteral("contrecollage")},
        {QStringLiteral("assemblage"), QStringLiteral("assemblage des lés")},
    };
    return libelles;
}

QString libelleCourtFinition(const QString &code)
{
    return libellesFinitions().value(code, code);
}
