\\ The numbers of the proof's test under Wine, each with gp's own proven verdict, written as the
\\ rows of a C++ table: {"digits", isprime}. gp's isprime is the oracle.
setrand(20261214);
row(n, flag = 0) = print("{\"", n, "\", ", isprime(n, flag), "},");
row(nextprime(2^64));
row(2^89 - 1);
row(randomprime([10^49, 10^50]));
row(randomprime([10^149, 10^150]));
\\ n + 1 factors at once
row(2^521 - 1);
\\ n - 1 factors at once
k = 1; while(!ispseudoprime(k * 2^700 + 1), k += 2); row(k * 2^700 + 1, 1);
\\ composites: a strong pseudoprime to the first twelve prime bases, a Carmichael number, and
\\ a product of two primes of 30 digits
row(318665857834031151167461);
k = 10^8; while(!(isprime(6*k+1) && isprime(12*k+1) && isprime(18*k+1)), k++);
row((6*k+1) * (12*k+1) * (18*k+1));
row(randomprime([10^29, 10^30]) * randomprime([10^29, 10^30]));
\\ a Carmichael number that is a strong pseudoprime to base 2
row(3329793221157599479217929);
\\ from 300 digits the elliptic-curve proof, whose certificate the prover checks before it
\\ answers; and a composite of that length
row(randomprime([10^319, 10^320]));
row(randomprime([10^159, 10^160]) * randomprime([10^159, 10^160]));
\\ a prime whose proof takes seconds, for the stop
print("#define ZINTROVA_LONG_PRIME \"", randomprime([10^449, 10^450]), "\"");
quit
