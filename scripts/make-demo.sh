#!/usr/bin/env bash
# Lays out a small Mirovel folder at $1 (default demo/): the four data folders with a few sample files,
# the four settings files and a Confg.inf that a backup must never save. Existing files are kept.
set -euo pipefail
root=${1:-demo}
mkdir -p "$root"/{Logs,Transfert,Mvmtn,backup} "$root"/Patients/Cat{0,1,2}/Cmt
put() { [ -e "$root/$1" ] || printf '%s\n' "$2" >"$root/$1"; }
put Logs/journal.log "$(date '+%F %T') ouverture du cabinet"
put Transfert/envoi-001.dat "lot de transfert 001"
put "Patients/Cat0/Cmt/Éléonore Dupré.txt" "Commentaire : rappel dans six mois."
put Patients/Cat1/fiche-1042.txt "Fiche patient 1042"
put Mvmtn/mouvements.dat "mouvements du jour"
put destinataire.inf "destinataire=cabinet"
put index.inf "index=1042"
put patient.inf "patient=Cat0"
put utilisateur.inf "utilisateur=accueil"
put Confg.inf "configuration locale, jamais sauvegardée"
