/* Ends with its own width in bits: run under wine by scripts/test, a 32-bit build of it that
   ends with 32 shows that this machine runs 32-bit code. */
int main(void) {
    return (int)(sizeof(void*) * 8);
}
