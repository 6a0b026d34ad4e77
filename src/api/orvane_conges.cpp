// Façade : demandes de congé, décisions, absences, planning et soldes.

#include "api/orvane.h"

using namespace modeles;
// ::Parametres est la requête ou les champs du client, à ne pas confondre avec modeles::Parametres.

QCoro::Task<Conge> Orvane::demanderConge(QDate debut, bool debutApresMidi, QDate fin, bool finMidi, QString motif,
                                         std::optional<qint64> personne, QString type)
{
    // The half-days travel as two flags beside the plain dates: a leave from Monday afternoon to
    // Wednesday noon is sent as Monday's date with debut_apres_midi true and Wednesday's date with
    // fin_midi true.
    Corps corps{
        {QStringLiteral("type"), type},
        {QStringLiteral("debut"), _jour(debut)},
        {QStringLiteral("debut_apres_midi"), debutApresMidi},
        {QStringLiteral("fin"), _jour(fin)},
        {QStringLiteral("fin_midi"), finMidi},
    };
    // Sans personne, la demande est celle de l'utilisateur connecté.
    if (personne)
        corps.inserer(QStringLiteral("personne"), *personne);
    // Trimming comes before the test, so a motif made only of spaces counts as empty and the key
    // is left out.
    const QString texte = motif.trimmed();
    if (!texte.isEmpty())
        corps.inserer(QStringLiteral("motif"), texte);
    co_return _enregistrement<Conge>(co_await _client.post(QStringLiteral("conges/"), corps));
}

// Parameters are taken by value on purpose of lifetime: a coroutine keeps its own copies in its
// frame, so they survive the suspension at co_await, where a reference to a caller's temporary
// would dangle. All the fields are sent together, so the caller must pass the current value of
// those it does not change. The person is not among them.
QCoro::Task<Conge> Orvane::modifierConge(qint64 id, QDate debut, bool debutApresMidi, QDate fin, bool finMidi,
                                         QString motif, QString type)
{
    // Le motif part toujours : vide, il efface l'ancien.
    const Corps corps{
        {QStringLiteral("type"), type},
        {QStringLiteral("debut"), _jour(debut)},
        {QStringLiteral("debut_apres_midi"), debutApresMidi},
        {QStringLiteral("fin"), _jour(fin)},
        {QStringLiteral("fin_midi"), finMidi},
        {QStringLiteral("motif"), motif.trimmed()},
    };
    co_return _enregistrement<Conge>(co_await _client.patch(_chemin(QStringLiteral("conges/"), id), corps));
}

// Common path of the three decisions below. The action becomes the end of the address: "approuver"
// gives the suffix "/approuver/". It is inserted without encoding, unlike the code in
// transition(), so pass fixed words only.
QCoro::Task<Conge> Orvane::_decisionConge(qint64 id, QString action, QString commentaire)
{
    Corps corps;
    const QString texte = commentaire.trimmed();
    // Without a comment the body stays empty, but the request is still posted.
    if (!texte.isEmpty())
        corps.inserer(QStringLiteral("commentaire"), texte);
    co_return _enregistrement<Conge>(
        co_await _client.post(_chemin(QStringLiteral("conges/"), id, u'/' + action + u'/'), corps));
}

QCoro::Task<Conge> Orvane::approuverConge(qint64 id, QString commentaire)
{
    co_return co_await _decisionConge(id, QStringLiteral("approuver"), std::move(commentaire));
}

QCoro::Task<Conge> Orvane::refuserConge(qint64 id, QString commentaire)
{
    co_return co_await _decisionConge(id, QStringLiteral("refuser"), std::move(commentaire));
}

QCoro::Task<Conge> Orvane::annulerConge(qint64 id, QString commentaire)
{
    co_return co_await _decisionConge(id, QStringLiteral("annuler"), std::move(commentaire));
}

QCoro::Task<QList<Conge>> Orvane::congesAApprouver()
{
    // liste() reads a bare array here; a reply that wraps its rows in an object goes through
    // _resultats() first, as in articles().
    co_return liste<Conge>(co_await _client.get(QStringLiteral("conges/a-approuver/")));
}

QCoro::Task<QList<Conge>> Orvane::absences(bool enAttente, std::optional<QDate> du, std::optional<QDate> au)
{
    ::Parametres requete;
    // Each bound is tested on its own, so the request can carry both, one or neither.
    if (du)
        requete.append({QStringLiteral("du"), _jour(*du)});
    if (au)
        requete.append({QStringLiteral("au"), _jour(*au)});
    _drapeau(requete, QStringLiteral("en_attente"), enAttente);
    co_return liste<Conge>(co_await _client.get(QStringLiteral("conges/absences/"), requete));
}

// The two dates come first and the two flags last, whereas demanderConge() alternates them.
// Swapped flags would still compile.
QCoro::Task<DecompteConge> Orvane::decompteConge(QDate debut, QDate fin, bool debutApresMidi, bool finMidi)
{
    ::Parametres requete{{QStringLiteral("debut"), _jour(debut)}, {QStringLiteral("fin"), _jour(fin)}};
    _drapeau(requete, QStringLiteral("debut_apres_midi"), debutApresMidi);
    _drapeau(requete, QStringLiteral("fin_midi"), finMidi);
    co_return _enregistrement<DecompteConge>(co_await _client.get(QStringLiteral("conges/decompte/"), requete));
}

// The day is ignored: 3 March 2025 and 31 March 2025 both ask for "2025-03". An invalid date has
// year and month 0 and would ask for "0-00".
QCoro::Task<PlanningConges> Orvane::planningConges(QDate jourDuMois)
{
    // Le mois seul : l'année telle quelle, le mois sur deux chiffres.
    const QString mois =
        QString::number(jourDuMois.year()) + u'-' + QStringLiteral("%1").arg(jourDuMois.month(), 2, 10, QLatin1Char('0'));
    const ::Parametres requete{{QStringLiteral("mois"), mois}};
    co_return _enregistrement<PlanningConges>(co_await _client.get(QStringLiteral("conges/planning/"), requete));
}

QCoro::Task<QList<SoldeConges>> Orvane::soldesConges(int annee)
{
    // The year is text here because it goes in the query; in the bodies of the two methods below
    // it is a JSON number.
    const ::Parametres requete{{QStringLiteral("annee"), QString::number(annee)}};
    co_return liste<SoldeConges>(co_await _client.get(QStringLiteral("conges/soldes/"), requete));
}

QCoro::Task<SoldeConges> Orvane::soldeConges(qint64 personne, int annee)
{
    const ::Parametres requete{{QStringLiteral("annee"), QString::number(annee)}};
    co_return _enregistrement<SoldeConges>(
        co_await _client.get(_chemin(QStringLiteral("conges/soldes/"), personne), requete));
}

// personne, annee and jours are all numeric and convert into one another, so arguments given in
// the wrong order compile silently.
QCoro::Task<SoldeConges> Orvane::reglerDroitConges(qint64 personne, int annee, double jours)
{
    // Les jours partent en nombre JSON, non en texte.
    const Corps corps{
        {QStringLiteral("annee"), annee},
        {QStringLiteral("jours"), jours},
    };
    co_return _enregistrement<SoldeConges>(
        co_await _client.post(_chemin(QStringLiteral("conges/soldes/"), personne, QStringLiteral("/droit/")), corps));
}

QCoro::Task<SoldeConges> Orvane::corrigerSoldeConges(qint64 personne, int annee, QString motif, double jours)
{
    // Unlike in demanderConge(), the motif is always present: a blank one is sent as an empty
    // string.
    const Corps corps{
        {QStringLiteral("annee"), annee},
        {QStringLiteral("jours"), jours},
        {QStringLiteral("motif"), motif.trimmed()},
    };
    co_return _enregistrement<SoldeConges>(co_await _client.post(
        _chemin(QStringLiteral("conges/soldes/"), personne, QStringLiteral("/corrections/")), corps));
}
