// Les coûts sur le serveur local, en HTTPS dans le processus du test : le coût de revient d'un
// travail d'exemple tiré des temps, des frais et de la sous-traitance ; les réglages (coût horaire
// d'un rôle, coefficients, temps standards, coûts d'une machine) qui s'y appliquent aussitôt et
// que suivent les références du formulaire ; les chemins des temps et des frais, et leurs droits.

#include "banc_serveur_local.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QtTest>

using serveur_local::Atelier;
using test::Resultat;

class TestServeurLocalCouts : public QObject, public test::BancServeurLocal
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("orvane.serveur.info=false"));
        _modele = Atelier::charger(QStringLiteral(SERVEUR_LOCAL_DONNEES), QDate(2026, 3, 5));
    }
    void init() { demarrer(std::make_unique<Atelier>(*_modele)); }
    void cleanup() { arreter(); }

    void coutDeRevient();
    void coutHoraireDesRoles();
    void reglagesEtReferences();
    void coutsDesMachines();
    void tempsEtFrais();
    void droits();

private:
    QJsonObject couts(int travail, const QByteArray &jeton)
    {
        const Resultat r = appeler("GET", QStringLiteral("travaux/%1/").arg(travail), jeton);
        [&] { QCOMPARE(r.statut, 200); }();
        return r.objet().value(QStringLiteral("couts")).toObject();
    }

    std::unique_ptr<Atelier> _modele;
};

namespace {

QJsonObject poste(const QJsonObject &couts, const QString &cle, const QString &cote = {})
{
    const QJsonObject p = couts.value(cle).toObject();
    return cote.isEmpty() ? p : p.value(cote).toObject();
}

QJsonArray lignes(const QJsonObject &poste)
{
    return poste.value(QStringLiteral("lignes")).toArray();
}

QStringList sansCout(const QJsonObject &poste)
{
    QStringList textes;
    for (const QJsonValue &v : poste.value(QStringLiteral("sans_cout")).toArray())
        textes.append(v.toString());
    return textes;
}

} // namespace

// Le travail facturé : base réelle, trois temps valorisés au coût horaire de leur rôle, la
// nacelle en frais ; les lettres sous-traitées d'un autre travail.
void TestServeurLocalCouts::coutDeRevient()
{
    const QByteArray jeton = connecter(QStringLiteral("samia"));
    const QJsonObject c = couts(16, jeton);
    QCOMPARE(c.value(QStringLiteral("total")).toObject().value(QStringLiteral("retenu")).toString(), QStringLiteral("reel"));
    const QJsonArray temps = c.value(QStringLiteral("temps")).toArray();
    QCOMPARE(temps.size(), 3);
    const QJsonObject premier = temps.at(0).toObject();
    QCOMPARE(premier.value(QStringLiteral("minutes")).toInt(), 180);
    QCOMPARE(premier.value(QStringLiteral("source")).toString(), QStringLiteral("saisie"));
    QCOMPARE(premier.value(QStringLiteral("etape_libelle")).toString(), QStringLiteral("Infographie"));
    QCOMPARE(premier.value(QStringLiteral("personne_detail")).toObject().value(QStringLiteral("nom")).toString(),
             QStringLiteral("Leïla Gharbi"));
    QCOMPARE(temps.at(1).toObject().value(QStringLiteral("source")).toString(), QStringLiteral("mesure"));
    // Une ligne de main-d'œuvre par temps, dans le même ordre : 180 min à 28, 40 à 22, 360 à 20 DT/h.
    const QJsonObject mainOeuvre = poste(c, QStringLiteral("main_oeuvre"));
    const QJsonArray l = lignes(mainOeuvre);
    QCOMPARE(l.size(), 3);
    QCOMPARE(l.at(0).toObject().value(QStringLiteral("montant")).toDouble(), 84.0);
    QCOMPARE(l.at(1).toObject().value(QStringLiteral("montant")).toDouble(), 14.667);
    QCOMPARE(l.at(2).toObject().value(QStringLiteral("montant")).toDouble(), 120.0);
    QCOMPARE(mainOeuvre.value(QStringLiteral("total")).toDouble(), 218.667);
    QCOMPARE(mainOeuvre.value(QStringLiteral("complet")).toBool(), true);
    const QJsonArray frais = c.value(QStringLiteral("frais_divers")).toArray();
    QCOMPARE(frais.size(), 1);
    QCOMPARE(frais.at(0).toObject().value(QStringLiteral("libelle")).toString(), QStringLiteral("Location de nacelle"));
    QCOMPARE(poste(c, QStringLiteral("frais")).value(QStringLiteral("total")).toDouble(), 150.0);
    const QJsonObject marge = c.value(QStringLiteral("marge")).toObject();
    QCOMPARE(marge.value(QStringLiteral("base")).toString(), QStringLiteral("facture"));
    QCOMPARE(marge.value(QStringLiteral("cout")).toString(), QStringLiteral("reel"));
    QCOMPARE(poste(couts(11, jeton), QStringLiteral("sous_traitance")).value(QStringLiteral("total")).toDouble(), 180.0);
}

// Le coût horaire d'un rôle valorise aussitôt ses temps ; effacé, il manque.
void TestServeurLocalCouts::coutHoraireDesRoles()
{
    const QByteArray jeton = connecter(QStringLiteral("samia"));
    QCOMPARE(appeler("PATCH", QStringLiteral("admin/roles/4/"), jeton, QJsonObject{{QStringLiteral("taux_horaire"), QStringLiteral("30.000")}}).statut, 200);
    QCOMPARE(poste(couts(16, jeton), QStringLiteral("main_oeuvre")).value(QStringLiteral("total")).toDouble(), 224.0);
    const QJsonObject taux = appeler("GET", QStringLiteral("couts/references/"), jeton).objet().value(QStringLiteral("taux_horaires")).toObject();
    QCOMPARE(taux.value(QStringLiteral("impression")).toDouble(), 30.0);
    QCOMPARE(taux.value(QStringLiteral("finition")).toDouble(), 30.0);

    QCOMPARE(appeler("PATCH", QStringLiteral("admin/roles/4/"), jeton, QJsonObject{{QStringLiteral("taux_horaire"), QJsonValue::Null}}).statut, 200);
    const QJsonObject mainOeuvre = poste(couts(16, jeton), QStringLiteral("main_oeuvre"));
    QCOMPARE(mainOeuvre.value(QStringLiteral("complet")).toBool(), false);
    QVERIFY(sansCout(mainOeuvre).contains(QStringLiteral("coût horaire du rôle Impression")));
    QVERIFY(!appeler("GET", QStringLiteral("couts/references/"), jeton).objet().value(QStringLiteral("taux_horaires")).toObject().contains(QStringLiteral("impression")));
}

// Les trois clés des paramètres font le prix conseillé et la main-d'œuvre prévue, et les
// références du formulaire les suivent ; null efface le coefficient par défaut.
void TestServeurLocalCouts::reglagesEtReferences()
{
    const QByteArray jeton = connecter(QStringLiteral("samia"));
    const Resultat r = appeler("PATCH", QStringLiteral("admin/parametres/"), jeton,
                               QJsonObject{{QStringLiteral("coefficient_vente"), QStringLiteral("2.00")},
                                           {QStringLiteral("coefficients_vente"), QJsonObject{{QStringLiteral("plv"), 2.5}}},
                                           {QStringLiteral("temps_standard_m2"), QJsonObject{{QStringLiteral("infographie"), 10}}}});
    QCOMPARE(r.statut, 200);
    const QJsonObject references = appeler("GET", QStringLiteral("couts/references/"), jeton).objet();
    QCOMPARE(references.value(QStringLiteral("coefficient_vente")).toDouble(), 2.0);
    QCOMPARE(references.value(QStringLiteral("coefficients_vente")).toObject(), (QJsonObject{{QStringLiteral("plv"), 2.5}}));
    QCOMPARE(references.value(QStringLiteral("temps_standard_m2")).toObject(), (QJsonObject{{QStringLiteral("infographie"), 10}}));

    // Un grand format prend le coefficient par défaut, une PLV le sien.
    const QJsonObject estime = couts(9, jeton);
    QCOMPARE(estime.value(QStringLiteral("prix_conseille")).toObject().value(QStringLiteral("coefficient")).toDouble(), 2.0);
    QCOMPARE(couts(10, jeton).value(QStringLiteral("prix_conseille")).toObject().value(QStringLiteral("coefficient")).toDouble(), 2.5);
    const QJsonArray prevue = lignes(poste(estime, QStringLiteral("main_oeuvre_prevue")));
    QCOMPARE(prevue.size(), 1);
    QCOMPARE(prevue.at(0).toObject().value(QStringLiteral("libelle")).toString(), QStringLiteral("Infographie"));
    QCOMPARE(prevue.at(0).toObject().value(QStringLiteral("detail")).toString(), QStringLiteral("10 min/m²"));

    QCOMPARE(appeler("PATCH", QStringLiteral("admin/parametres/"), jeton,
                     QJsonObject{{QStringLiteral("coefficient_vente"), QJsonValue::Null}}).statut, 200);
    QVERIFY(!appeler("GET", QStringLiteral("couts/references/"), jeton).objet().contains(QStringLiteral("coefficient_vente")));
    QCOMPARE(couts(9, jeton).value(QStringLiteral("prix_conseille")).toObject().value(QStringLiteral("coefficient")).toDouble(), 1.0);
}

// Un coût de machine effacé manque au coût de l'encre et de la machine des travaux imprimés dessus.
void TestServeurLocalCouts::coutsDesMachines()
{
    const QByteArray jeton = connecter(QStringLiteral("samia"));
    QVERIFY(poste(couts(11, jeton), QStringLiteral("impression"), QStringLiteral("reel")).value(QStringLiteral("complet")).toBool());
    const Resultat r = appeler("PATCH", QStringLiteral("machines/3/"), jeton,
                               QJsonObject{{QStringLiteral("cout_encre_m2"), QStringLiteral("6.000")},
                                           {QStringLiteral("cout_machine_m2"), QJsonValue::Null}});
    QCOMPARE(r.statut, 200);
    const QJsonObject impression = poste(couts(11, jeton), QStringLiteral("impression"), QStringLiteral("reel"));
    QCOMPARE(impression.value(QStringLiteral("complet")).toBool(), false);
    QVERIFY(sansCout(impression).contains(QStringLiteral("coûts au m² de UV à plat")));
}

// Les temps et les frais répondent par le travail entier, son coût refait.
void TestServeurLocalCouts::tempsEtFrais()
{
    const QByteArray jeton = connecter(QStringLiteral("samia"));
    Resultat r = appeler("POST", QStringLiteral("travaux/9/temps/"), jeton,
                         QJsonObject{{QStringLiteral("etape"), QStringLiteral("infographie")}, {QStringLiteral("personne"), 3},
                                     {QStringLiteral("minutes"), 30}, {QStringLiteral("note"), QString()}});
    QCOMPARE(r.statut, 200);
    QJsonArray temps = r.objet().value(QStringLiteral("couts")).toObject().value(QStringLiteral("temps")).toArray();
    QCOMPARE(temps.size(), 1);
    const int id = temps.at(0).toObject().value(QStringLiteral("id")).toInt();
    QCOMPARE(temps.at(0).toObject().value(QStringLiteral("source")).toString(), QStringLiteral("saisie"));

    r = appeler("PATCH", QStringLiteral("temps/%1/").arg(id), jeton, QJsonObject{{QStringLiteral("minutes"), 45}});
    QCOMPARE(r.statut, 200);
    QCOMPARE(lignes(poste(r.objet().value(QStringLiteral("couts")).toObject(), QStringLiteral("main_oeuvre")))
                 .at(0).toObject().value(QStringLiteral("montant")).toDouble(), 21.0); // 45 min à 28 DT/h
    r = appeler("POST", QStringLiteral("travaux/9/temps/"), jeton, QJsonObject{{QStringLiteral("etape"), QStringLiteral("infographie")}});
    QCOMPARE(r.statut, 400);
    r = appeler("DELETE", QStringLiteral("temps/%1/").arg(id), jeton);
    QCOMPARE(r.statut, 200);
    QVERIFY(r.objet().value(QStringLiteral("couts")).toObject().value(QStringLiteral("temps")).toArray().isEmpty());

    r = appeler("POST", QStringLiteral("travaux/9/frais/"), jeton,
                QJsonObject{{QStringLiteral("libelle"), QStringLiteral(" Transport ")}, {QStringLiteral("montant_ht"), QStringLiteral("12.500")}});
    QCOMPARE(r.statut, 200);
    const QJsonArray frais = r.objet().value(QStringLiteral("couts")).toObject().value(QStringLiteral("frais_divers")).toArray();
    QCOMPARE(frais.size(), 1);
    QCOMPARE(frais.at(0).toObject().value(QStringLiteral("libelle")).toString(), QStringLiteral("Transport"));
    QCOMPARE(frais.at(0).toObject().value(QStringLiteral("montant_ht")).toDouble(), 12.5);
    r = appeler("POST", QStringLiteral("travaux/9/frais/"), jeton,
                QJsonObject{{QStringLiteral("libelle"), QStringLiteral("Transport")}, {QStringLiteral("montant_ht"), QStringLiteral("-5.000")}});
    QCOMPARE(r.statut, 400);
}

// Sans « voir_couts », ni coût dans le travail ni temps saisi ; les réglages restent à la direction.
void TestServeurLocalCouts::droits()
{
    const QByteArray karim = connecter(QStringLiteral("karim"));
    const Resultat travail = appeler("GET", QStringLiteral("travaux/11/"), karim);
    QCOMPARE(travail.statut, 200);
    QVERIFY(!travail.objet().contains(QStringLiteral("couts")));
    QCOMPARE(appeler("POST", QStringLiteral("travaux/11/temps/"), karim,
                     QJsonObject{{QStringLiteral("etape"), QStringLiteral("autre")}, {QStringLiteral("personne"), 2},
                                 {QStringLiteral("minutes"), 10}}).statut, 403);
    QCOMPARE(appeler("DELETE", QStringLiteral("frais/1/"), karim).statut, 403);
    QCOMPARE(appeler("PATCH", QStringLiteral("machines/1/"), karim,
                     QJsonObject{{QStringLiteral("cout_encre_m2"), QStringLiteral("1.000")}}).statut, 403);
    // La comptabilité voit les coûts sans régler ceux de l'atelier.
    const QByteArray nadia = connecter(QStringLiteral("nadia"));
    QVERIFY(couts(11, nadia).contains(QStringLiteral("total")));
    QCOMPARE(appeler("PATCH", QStringLiteral("admin/parametres/"), nadia,
                     QJsonObject{{QStringLiteral("coefficient_vente"), QStringLiteral("2.00")}}).statut, 403);
}

QTEST_MAIN(TestServeurLocalCouts)
#include "tst_serveur_local_couts.moc"
