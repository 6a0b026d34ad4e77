// Services partagés
