#pragma once
// Les services que la racine passe à chaque écran, pour toute la durée de l'exécution.
// Les écrans les reçoivent par leur constructeur ; aucun autre singleton.

class Session;
class Orvane;
class Push;
class ClientApi;

namespace plateforme {
class Coffre;
class Notifications;
class Lanceur;
class Selecteurs;
class Audio;
class Appareil;
class PressePapiers;
}

struct Services {
    Session *session = nullptr;
    Orvane *orvane = nullptr;
    Push *push = nullptr;
    ClientApi *client = nullptr;

    plateforme::Coffre *coffre = nullptr;
    plateforme::Notifications *notifications = nullptr;
    plateforme::Lanceur *lanceur = nullptr;
    plateforme::Selecteurs *selecteurs = nullptr;
    plateforme::Audio *audio = nullptr;
    plateforme::Appareil *appareil = nullptr;
    plateforme::PressePapiers *pressePapiers = nullptr;
};
