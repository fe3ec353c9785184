# Sourced by the scripts that install or remove packages. as_root runs its
# command directly when we are root (CI, a fresh container, which may have no
# sudo at all), else through sudo, which asks for the password.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
