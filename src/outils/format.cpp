#include "outils/format.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const QString tiret = QStringLiteral("—");

// Toujours la langue française, jamais la locale par défaut ni celle de la machine.
const QLocale &francais()
{
    static const QLocale locale(QLocale::French, QLocale::France);
    return locale;
}

bool presente(const std::optional<double> &valeur)
{
    return valeur && std::isfinite(*valeur);
}

// Une valeur arrondie à n décimales, moitiés loin de zéro. L'arrondi se fait
// sur l'écriture décimale la plus courte du nombre (celle que l'utilisateur a
// tapée ou que le serveur a envoyée), pas sur son approximation binaire :
// 2,675 donne 2,68 et non 2,67.
struct Arrondi
{
    bool negatif = false;
    QString entier;     // chiffres de la partie entière, au moins un
    QString decimales;  // exactement n chiffres

    double valeur() const
    {
        const double absolue = QString(entier + u'.' + decimales).toDouble();
        return negatif ? -absolue : absolue;
    }
};

Arrondi arrondir(double v, int n)
{
    const QString ecrit = QString::number(std::fabs(v), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = ecrit.indexOf(u'.');
    QString entier = point < 0 ? ecrit : ecrit.left(point);
    const QString suite = point < 0 ? QString() : ecrit.mid(point + 1);

    QString chiffres = entier + suite.left(n).leftJustified(n, u'0');
    if (suite.size() > n && suite.at(n) >= u'5') {
        qsizetype i = chiffres.size() - 1;
        while (i >= 0 && chiffres.at(i) == u'9')
            chiffres[i--] = u'0';
        if (i < 0)
            chiffres.prepend(u'1');
        else
            chiffres[i] = QChar(chiffres.at(i).unicode() + 1);
    }

    Arrondi a;
    a.entier = chiffres.left(chiffres.size() - n);
    a.decimales = chiffres.right(n);
    // Pas de « -0 » : une valeur arrondie à zéro n'a pas de signe.
    const bool nulle = std::all_of(chiffres.cbegin(), chiffres.cend(),
                                   [](QChar c) { return c == u'0'; });
    a.negatif = std::signbit(v) && !nulle;
    return a;
}

QString deuxChiffres(quint64 n)
{
    return QString::number(n).rightJustified(2, u'0');
}

} // namespace

// Un motif « #,##0.## » (ou « #,##0.# ») en français : groupes de trois chiffres
// séparés par le séparateur de la locale, virgule décimale, sans zéros de queue.
class Format::MotifNombre
{
public:
    explicit MotifNombre(int decimalesMax) : _decimalesMax(decimalesMax) {}

    double arrondi(double v) const { return arrondir(v, _decimalesMax).valeur(); }

    QString ecrire(double v) const
    {
        const Arrondi a = arrondir(v, _decimalesMax);
        const QLocale &locale = francais();

        QString texte;
        const qsizetype taille = a.entier.size();
        for (qsizetype i = 0; i < taille; ++i) {
            if (i > 0 && (taille - i) % 3 == 0)
                texte += locale.groupSeparator();
            texte += a.entier.at(i);
        }
        QString decimales = a.decimales;
        while (decimales.endsWith(u'0'))
            decimales.chop(1);
        if (!decimales.isEmpty())
            texte += locale.decimalPoint() + decimales;
        return a.negatif ? locale.negativeSign() + texte : texte;
    }

private:
    int _decimalesMax;
};

const Format::MotifNombre &Format::_nombre()
{
    static const MotifNombre motif(2);
    return motif;
}

const Format::MotifNombre &Format::_dixieme()
{
    static const MotifNombre motif(1);
    return motif;
}

QString Format::_espaces(QString texte)
{
    // Les données françaises séparent les groupes par une espace fine insécable ;
    // l'interface écrit partout une espace ordinaire.
    texte.replace(QChar(0x202F), u' ');
    texte.replace(QChar(0x00A0), u' ');
    return texte;
}

std::optional<double> Format::lire(const QString &texte)
{
    QString net;
    net.reserve(texte.size());
    for (const QChar c : texte) {
        if (!c.isSpace())
            net += c == u',' ? u'.' : c;
    }
    // L'écriture usuelle seulement : ni « inf », ni « nan », ni hexadécimal.
    static const QRegularExpression usuelle(QRegularExpression::anchoredPattern(
        QStringLiteral(R"([+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)")));
    if (!usuelle.match(net).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double valeur = net.toDouble(&ok);
    if (!ok || !std::isfinite(valeur))
        return std::nullopt;
    return valeur;
}

QString Format::nombre(std::optional<double> valeur)
{
    return presente(valeur) ? _espaces(_nombre().ecrire(*valeur)) : tiret;
}

QString Format::montant(std::optional<double> valeur)
{
    return presente(valeur) ? nombre(valeur) + QStringLiteral(" DT HT") : tiret;
}

QString Format::quantite(std::optional<double> valeur, const QString &unite)
{
    return presente(valeur) ? nombre(valeur) + u' ' + unitePour(unite, *valeur) : tiret;
}

QString Format::unitePour(const QString &unite, double valeur)
{
    if (std::fabs(valeur) < 2)
        return unite;
    const QList<uint> lettres = unite.toUcs4();
    if (lettres.size() <= 2)
        return unite;
    if (!std::all_of(lettres.cbegin(), lettres.cend(),
                     [](uint c) { return QChar::isLetter(char32_t(c)); }))
        return unite;
    if (unite.endsWith(u's') || unite.endsWith(u'x') || unite.endsWith(u'z'))
        return unite;
    if (unite.endsWith(QLatin1String("eau")))
        return unite + u'x';
    return unite + u's';
}

QString Format::pluriel(qint64 n, const QString &mot, const std::optional<QString> &formePlurielle)
{
    const QString forme = n <= 1 ? mot : formePlurielle.value_or(mot + u's');
    return QString::number(n) + u' ' + forme;
}

QString Format::saisie(std::optional<double> valeur)
{
    if (!presente(valeur))
        return {};
    const Arrondi a = arrondir(*valeur, 3);
    QString texte = (a.negatif ? QStringLiteral("-") : QString()) + a.entier + u'.' + a.decimales;
    static const QRegularExpression zerosDeQueue(QStringLiteral(R"(\.?0+$)"));
    const QRegularExpressionMatch zeros = zerosDeQueue.match(texte);
    if (zeros.hasMatch())
        texte.remove(zeros.capturedStart(), zeros.capturedLength());
    texte.replace(u'.', u',');
    return texte;
}

QString Format::dimensions(std::optional<double> largeur, std::optional<double> hauteur)
{
    if (!presente(largeur) || !presente(hauteur))
        return QStringLiteral("dimensions à préciser");
    return nombre(largeur) + QStringLiteral(" × ") + nombre(hauteur) + QStringLiteral(" cm");
}

QString Format::bobines(double nombreBobines)
{
    if (!std::isfinite(nombreBobines))
        return tiret;
    // Le singulier ou le pluriel suit la valeur arrondie : 1,96 s'écrit « 2 bobines ».
    const double arrondi = _dixieme().arrondi(nombreBobines);
    return _espaces(_dixieme().ecrire(nombreBobines))
        + (arrondi >= 2 ? QStringLiteral(" bobines") : QStringLiteral(" bobine"));
}

QString Format::minutes(qint64 n)
{
    // Une durée négative garde son signe devant tout le reste (-65 donne -1 h 05).
    const quint64 total = n < 0 ? 0 - quint64(n) : quint64(n);
    const QString signe = n < 0 ? QStringLiteral("-") : QString();
    const quint64 h = total / 60;
    const quint64 m = total % 60;
    if (h == 0)
        return signe + QString::number(m) + QStringLiteral(" min");
    if (m == 0)
        return signe + QString::number(h) + QStringLiteral(" h");
    return signe + QString::number(h) + QStringLiteral(" h ") + deuxChiffres(m);
}

QString Format::duree(qint64 secondes)
{
    const quint64 total = secondes < 0 ? 0 - quint64(secondes) : quint64(secondes);
    const QString signe = secondes < 0 ? QStringLiteral("-") : QString();
    return signe + QString::number(total / 60) + u':' + deuxChiffres(total % 60);
}

// Les dates s'écrivent dans l'heure qu'elles portent, sans conversion.
QString Format::heure(const QDateTime &d)
{
    return francais().toString(d, QStringLiteral("HH:mm"));
}

QString Format::dateCourte(const QDateTime &d)
{
    return francais().toString(d, QStringLiteral("dd/MM/yyyy"));
}

QString Format::jour(const QDateTime &d)
{
    return francais().toString(d, QStringLiteral("dddd dd/MM"));
}

QString Format::horodatage(const QDateTime &d)
{
    return francais().toString(d, QStringLiteral("dd/MM HH:mm"));
}

QString Format::relatif(const QDateTime &d, const QDateTime &maintenant)
{
    // Les minutes d'abord : 23 h 50 vue à 0 h 10 s'écrit « il y a 20 min ».
    const qint64 ecart = d.msecsTo(maintenant) / 60000;
    if (ecart < 1)
        return QStringLiteral("à l'instant");
    if (ecart < 60)
        return QStringLiteral("il y a ") + QString::number(ecart) + QStringLiteral(" min");

    const qint64 jours = d.date().daysTo(maintenant.date());
    if (jours == 0)
        return heure(d);
    if (jours == 1)
        return QStringLiteral("hier, ") + heure(d);
    if (jours >= 7)
        return francais().toString(d, QStringLiteral("dd/MM"));
    return francais().toString(d, QStringLiteral("dddd"));
}

QString Format::rendezVous(const QDateTime &d, const QDate &aujourdhui)
{
    // Minuit pile veut dire « ce jour-là », sans heure.
    const bool sansHeure = d.time().hour() == 0 && d.time().minute() == 0;
    const QString t = sansHeure ? QString() : heure(d);
    const auto avecHeure = [&](const QString &mots) { return sansHeure ? mots : mots + u' ' + t; };

    switch (aujourdhui.daysTo(d.date())) {
    case 0:
        return avecHeure(QStringLiteral("aujourd'hui"));
    case 1:
        return avecHeure(QStringLiteral("demain"));
    case -1:
        return avecHeure(QStringLiteral("hier"));
    default:
        return sansHeure ? jour(d) : jour(d) + QStringLiteral(" à ") + t;
    }
}
