# Bash completion for brevinor and brevinor-check: their options, the code
# pages of --codepage, and for DISK the folders and the files whose names end
# as archives and disk images do.

# Archives and images brevinor reads as disks, by the endings they usually have.
_brevinor_disk_endings='zip|lzh|lha|7z|cab|tar|tgz|tbz|tbz2|txz|gz|bz2|xz|zst|lz|lzma|iso|img|ima|vfd|dsk|flp'

# Offers folders and archives or images beginning with the word being completed;
# without the bash-completion package, folders and files of any name.
_brevinor_complete_disk() {
    local cur=$1  # _filedir completes the caller's $cur
    if declare -F _filedir >/dev/null; then
        _filedir "@($_brevinor_disk_endings)"
    else
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

_brevinor() {
    local word=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    # "--codepage=85" comes as the words --codepage, = and 85.
    if [[ $previous == --codepage ||
          ($previous == = && ${COMP_WORDS[COMP_CWORD-2]} == --codepage) ]]; then
        COMPREPLY=($(compgen -W '437 737 775 850 852 855 857 860 861 862 863 865 866 869' \
                     -- "$word"))
        return
    fi
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            _brevinor_complete_disk "$word"
            return
        fi
    done
    if [[ $word == -* ]]; then
        COMPREPLY=($(compgen -W '-h --help -V --version --mono --color --colour --codepage --' \
                     -- "$word"))
        return
    fi
    _brevinor_complete_disk "$word"
}

_brevinor_check() {
    local word=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            _brevinor_complete_disk "$word"
            return
        fi
    done
    if [[ $word == -* ]]; then
        COMPREPLY=($(compgen -W '-h --help -V --version --' -- "$word"))
        return
    fi
    _brevinor_complete_disk "$word"
}

complete -F _brevinor brevinor
complete -F _brevinor_check brevinor-check
