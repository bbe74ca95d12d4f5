Dear <NAME>,

We write from <MYNOTE1> about <STREET>.
<DATE>
