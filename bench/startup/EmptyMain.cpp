// Nothing but the loading of the program's command-line half: its libraries, its exported
// symbols and its static initialisers.
int main()
{
    return 0;
}
